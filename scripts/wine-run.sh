#!/usr/bin/env bash
# Runs one Windows program of the cross build under Wine: `wine-run.sh PREFIX PROGRAM [ARGS...]`.
# The prefix lives under the build directory; its first use creates it (about a minute).
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
exec wine "$@"
