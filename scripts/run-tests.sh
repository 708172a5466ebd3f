#!/usr/bin/env bash
# Runs the native tests (CTest), the page, browser and desktop tests (node's test runner) and, given
# the Windows cross build, its tests under Wine, and, given the Windows release build, its installer's.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
windows_build=${2:-}
windows_release=${3:-}
export TALVO_BUILD_DIR="$PWD/$build"
export NO_AT_BRIDGE=1

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
mapfile -t jstests < <(find tests -name '*.test.mjs' -not -path 'tests/desktop/*' -not -path 'tests/package/*' -not -path 'tests/windows/*' | sort)
if ((${#jstests[@]})); then
  node --test --test-concurrency=2 "${jstests[@]}" || status=1
fi
mapfile -t desktop < <(find tests/desktop -name '*.test.mjs' | sort)
if ((${#desktop[@]})); then
  scripts/run-window-tests.sh "${desktop[@]}" || status=1
fi
# The package test builds the release profile first: alone, so it slows no timed window test.
node --test tests/package/*.test.mjs || status=1

if [ -n "$windows_build" ] && [ -f "$windows_build/CTestTestfile.cmake" ] && command -v wine >/dev/null; then
  prefix="$PWD/$windows_build/wineprefix"
  # Creates the prefix on first use (about a minute) and lets its start-up settle: a program started
  # while a new prefix still sets itself up can hang in its first CreateProcess.
  scripts/wine-run.sh "$prefix" wineboot -i >/dev/null 2>&1 || status=1
  WINEPREFIX="$prefix" timeout 300 wineserver -w || status=1
  # One suite at a time: under one prefix's wineserver a test program's exit can wait for the other's.
  ctest --test-dir "$windows_build" --output-on-failure -j 1 || status=1
  if [ -n "$windows_release" ]; then
    installer=$(ls "$windows_release"/TALVO-Desktop-*-setup.exe 2>/dev/null | head -n 1)
    if [ -z "$installer" ]; then
      echo "run-tests: no Windows installer in $windows_release (make windows-installer)" >&2
      status=1
    else
      TALVO_WINDOWS_INSTALLER="$PWD/$installer" WINEPREFIX="$prefix" node --test tests/windows/*.test.mjs || status=1
    fi
  fi
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
fi
exit $status
