#!/usr/bin/env bash
# `make run`: starts the devnet stand-in services that are built, then TALVO Desktop in the
# foreground; the services stop when the app exits. The app keeps the user's normal data directory.
#   scripts/run-devnet.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
app=$build/app/talvo-desktop
[[ -x $app ]] || { echo "run-devnet: $app is not built (run make build)" >&2; exit 1; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/talvo-devnet.XXXXXX")
pids=()
stop_services() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_services EXIT
trap 'exit 130' INT TERM

# start LOG NAME PROGRAM ARGS...: runs a service in the background if its program is built.
start() {
  local log=$logs/$1.log name=$2 program=$3
  shift 3
  if [[ ! -x $program ]]; then
    echo "run-devnet: no $name ($program is not built), skipped"
    return
  fi
  "$program" "$@" >"$log" 2>&1 &
  pids+=($!)
  sleep 0.3
  if kill -0 "$!" 2>/dev/null; then
    echo "run-devnet: $name running (log $log)"
  else
    echo "run-devnet: $name stopped at once, see $log (port taken by an earlier run?)" >&2
  fi
}

# The public address the app learns; set TALVO_DEVNET_PUBLIC_IP to this machine's LAN address to see
# the network screen call the node reachable instead of behind NAT.
reply=()
[[ -n ${TALVO_DEVNET_PUBLIC_IP:-} ]] && reply=(--reply "$TALVO_DEVNET_PUBLIC_IP")
start ip "what-is-my-address service" "$build/devnet/services/talvo-devnet-ip" --port 18130 "${reply[@]}"
genesis=()
[[ -f $root/devnet/ledger/genesis-demo.json ]] && genesis=(--genesis "$root/devnet/ledger/genesis-demo.json")
start ledger "explorer ledger" "$build/devnet/ledger/talvo-ledger" --port 18110 "${genesis[@]}"
node=$(command -v node || true)
start coordinator "coordinator stand-in" "$node" "$root/devnet/services/coordinator.mjs" --port 18120 --quorum 3 --peers 2
# A model runner at each dialect's default address, so the Earn screen finds a model as it comes.
start runner "model runner stand-in (Ollama)" "$node" "$root/devnet/services/model-runner.mjs" --port 11434 --latency-ms 400
start runner-openai "model runner stand-in (OpenAI-compatible)" "$node" "$root/devnet/services/model-runner.mjs" --port 1234 --latency-ms 400

cat <<INFO
run-devnet: browser mode (the page without the host), in another terminal:
  $root/node_modules/.bin/esbuild --servedir=$build/page/dist --serve=127.0.0.1:8080
  then open http://127.0.0.1:8080/ (the devnet services above stay up while the app runs)
run-devnet: pool mining without third-party software: in Mining > Pool, put
  $build/app/bin/talvo-poolminer
  into "Miner executable path" (any engine; with "Custom", give it --pool {url})
run-devnet: starting $app
INFO

# Demo pace of the stand-in tools: the node syncs in about 5 s; override any of these from outside.
export TALVOD_STEP_MS=${TALVOD_STEP_MS:-300}
export TALVOD_PEERS=${TALVOD_PEERS:-8}
export TALVOD_INBOUND_PEERS=${TALVOD_INBOUND_PEERS:-4}   # a public node is found by peers once synced
export TALVOMINER_STEP_MS=${TALVOMINER_STEP_MS:-2000}
export TALVOD_LEDGER=${TALVOD_LEDGER:-http://127.0.0.1:18110}   # a found block pays its reward in the explorer
export TALVO_STRATUM_STEP_MS=${TALVO_STRATUM_STEP_MS:-3000}
export TALVO_STRATUM_FAKE_RIGS=${TALVO_STRATUM_FAKE_RIGS:-2}
export TALVO_POOLMINER_STEP_MS=${TALVO_POOLMINER_STEP_MS:-2000}
status=0
"$app" || status=$?
exit $status
