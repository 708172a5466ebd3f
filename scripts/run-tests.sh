#!/usr/bin/env bash
# Runs the native tests (CTest) and the page, browser and desktop tests (node's test runner).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export TALVO_BUILD_DIR="$PWD/$build"
export NO_AT_BRIDGE=1

status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1
mapfile -t jstests < <(find tests -name '*.test.mjs' -not -path 'tests/desktop/*' -not -path 'tests/package/*' | sort)
if ((${#jstests[@]})); then
  node --test --test-concurrency=2 "${jstests[@]}" || status=1
fi
# The window tests run one file at a time: the stand-in node and bridge use the machine's fixed ports.
mapfile -t desktop < <(find tests/desktop -name '*.test.mjs' | sort)
if ((${#desktop[@]})); then
  node --test --test-concurrency=1 "${desktop[@]}" || status=1
fi
# The package test builds the release profile first: alone, so it slows no timed window test.
node --test tests/package/*.test.mjs || status=1
exit $status
