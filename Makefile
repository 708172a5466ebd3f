# TALVO Desktop: `make run` starts the app on the local devnet, `make test` runs every test.
BUILD   ?= build
WINDOWS_BUILD ?= build-windows
PROFILE ?= devnet
JOBS    ?= $(shell nproc)

.PHONY: setup build windows windows-installer run test bench soak fuzz release package clean

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_PROFILE=$(PROFILE) -DTALVO_WERROR=$(if $(CI),ON,OFF) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# The Windows program (WebView2 shell), the host's Windows back end and its tests, cross-built with MinGW-w64
# against the pinned WebView2 SDK (the tests run under Wine in `make test`).
windows: setup
	@scripts/fetch-webview2-sdk.sh
	@cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DTALVO_PROFILE=$(PROFILE) -DTALVO_WERROR=$(if $(CI),ON,OFF) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# The Windows installer of the release profile (real service addresses, no stand-ins, no automation):
# build-windows-release/TALVO-Desktop-<version>-setup.exe.
WINDOWS_RELEASE ?= build-windows-release
windows-installer:
	@$(MAKE) windows WINDOWS_BUILD=$(WINDOWS_RELEASE) PROFILE=release TARGETS=windows_installer

# Only the app and the stand-ins it starts: a first run need not wait for the tests and benchmarks.
run: TARGETS = devnet_app
run: build
	@scripts/run-devnet.sh $(BUILD)

# One virtual display for every test that needs a window or a browser.
test: build windows windows-installer
	@xvfb-run -a -s "-screen 0 1280x1024x24" scripts/run-tests.sh $(BUILD) $(WINDOWS_BUILD) $(WINDOWS_RELEASE)

# Speed figures: the page-to-host round trip, Stop while a relay call waits, the page while Mining polls
# and draws, the asset sizes and the wallet's heavy paths.
bench: build
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/roundtrip.mjs
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/stop-during-slow-calls.mjs
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/mining-screen.mjs
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/chart.mjs
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/child-log.mjs
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/cpu.mjs
	@xvfb-run -a -s "-screen 0 1280x1024x24" node bench/wallet/send-window.mjs
	@node bench/page/assets.mjs $(BUILD)/page/dist
	@node bench/page/earn-worker.mjs
	@for b in send scan keystore unlock refresh scale; do node bench/wallet/$$b.mjs; done

# The real window for SOAK_MINUTES on the devnet, cycling the wallet, the screens and the miner: crashes,
# memory growth and the largest frame gap. In a network namespace of its own: the stand-ins take fixed ports.
SOAK_MINUTES ?= 30
soak: build
	@unshare -rn bash -c 'ip link set lo up && exec xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host/soak.mjs $(SOAK_MINUTES)'

# Each parser that reads outside input under libFuzzer for FUZZ_SECONDS; the corpora stay in
# tests/fuzz/corpus and `make test` replays them.
FUZZ_SECONDS ?= 60
fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_FUZZ=ON >/dev/null
	@scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

release:
	@$(MAKE) build BUILD=build-release PROFILE=release

# A Debian package of the release profile (build-release/talvo-desktop_<version>_<arch>.deb).
package:
	@$(MAKE) build BUILD=build-release PROFILE=release TARGETS="talvo-desktop talvo_icons"
	@cd build-release && cpack -G DEB >/dev/null && ls "$$PWD"/talvo-desktop_*.deb

clean:
	rm -rf build build-release build-windows build-windows-release build-fuzz
