#!/usr/bin/env bash
# Runs every fuzz target for a fixed time on its corpus under tests/fuzz/corpus, then minimises the
# corpus (libFuzzer's merge) so that the committed files stay few. Usage: fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
targets=$(sed -n 's/^set([A-Z]*_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt | tr '\n' ' ')

# shellcheck disable=SC2086
cmake --build "$build" --target $(printf 'fuzz_%s ' $targets)
mkdir -p "$build/fuzz-artifacts"
summary=()
status=0
for target in $targets; do
  corpus=tests/fuzz/corpus/$target
  found=$(mktemp -d)
  log=$build/fuzz-artifacts/$target.log
  echo "fuzz: $target for ${seconds}s"
  # New inputs go to $found; the committed corpus is only read. Inputs stay small: log tails and
  # messages far longer add nothing the short ones do not reach.
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" "$found" "$corpus" >"$log" 2>&1; then
    status=1
    echo "fuzz: $target FOUND A FAULT, see $log and $build/fuzz-artifacts/"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  minimal=$(mktemp -d)
  "$build/tests/fuzz/fuzz_$target" -merge=1 -max_len=4096 "$minimal" "$corpus" "$found" >>"$log" 2>&1
  rm -rf "$corpus" "$found"
  mkdir -p "$corpus"
  for file in "$minimal"/*; do cp "$file" "$corpus/"; done
  rm -rf "$minimal"
  summary+=("$(printf '%-14s %10s runs %8s exec/s %4s corpus files' "$target" "${runs:-?}" "${speed:-?}" "$(ls "$corpus" | wc -l)")")
done
printf '%s\n' "${summary[@]}"
exit $status
