#!/usr/bin/env bash
# Runs window test files side by side, each in a network namespace of its own (inside a user
# namespace, so root is not needed) and on a display of its own: the stand-in node and bridge listen
# on fixed ports, and a window on a shared display takes the keyboard focus from the others. Each
# file's report is printed whole when the file ends.
#   run-window-tests.sh FILE...    exits 1 when any file failed
set -uo pipefail
self=$(realpath "$0")
if [ "${1:-}" = --one ]; then
  display=$2 file=$3
  report=$(mktemp)
  unshare -rn bash -c 'ip link set lo up && exec xvfb-run -n "$1" -s "-screen 0 1280x1024x24" node --test "$2"' \
    _ "$display" "$file" >"$report" 2>&1
  status=$?
  flock "$self" cat "$report"  # one report at a time
  rm -f "$report"
  exit $((status == 0 ? 0 : 1))
fi
# Display numbers far above the ones xvfb-run -a starts from; one per file, so none is taken twice.
# WINDOW_TESTS_DISPLAY_BASE moves them, for two runs side by side on one machine.
# Two files at a time: one window and its stand-ins keep a core busy.
base=${WINDOW_TESTS_DISPLAY_BASE:-200}
for ((i = 1; i <= $#; i++)); do printf '%s\0%s\0' $((base + i)) "${!i}"; done |
  xargs -0 -n 2 -P "${WINDOW_TESTS_AT_ONCE:-2}" "$self" --one || exit 1
