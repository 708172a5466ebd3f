#!/usr/bin/env bash
# The stand-in tools keep the contract the host relies on: a node syncs and lists its peers, and
# every tool fails with exit status 1 and a reason where the real one would.
#   smoke-test.sh TOOL_DIR LEDGER_PROGRAM
set -uo pipefail
bin=$(cd "$1" && pwd)
ledger_program=$2
work=$(mktemp -d)
node=
ledger=
trap '[[ -n $node ]] && kill $node 2>/dev/null; [[ -n $ledger ]] && kill $ledger 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect_failure CASE TEXT COMMAND...: the command exits with 1 within 5 s and its output holds TEXT.
expect_failure() {
  local case=$1 text=$2 out rc
  shift 2
  out=$(timeout 5 "$@" 2>&1)
  rc=$?
  [[ $rc == 1 && $out == *"$text"* ]] || fail "$case: exit status $rc, output: $out"
}

TALVOD_STEP_MS=5 TALVOD_PEERS=2 "$bin/talvod" "--appdir=$work/node dir" --utxoindex --rpclisten=127.0.0.1:0 \
  >"$work/node.log" 2>&1 &
node=$!
for _ in $(seq 100); do grep -q "is synced" "$work/node.log" && break; sleep 0.05; done
grep -q "is synced" "$work/node.log" || fail "node did not sync: $(cat "$work/node.log")"
port=$(grep -o 'RPC server listening on 127.0.0.1:[0-9]*' "$work/node.log" | grep -o '[0-9]*$')
[[ -d "$work/node dir" ]] || fail "node did not create its application directory"
peers=$("$bin/talvoctl" -s "127.0.0.1:$port" GetConnectedPeerInfo | grep -c '"address"')
[[ $peers == 2 ]] || fail "talvoctl listed $peers peers instead of 2"

# A public node: its peer port answers, and each caller is listed as an inbound peer.
TALVOD_STEP_MS=5 TALVOD_PEERS=2 TALVOD_INBOUND_PEERS=1 "$bin/talvod" "--appdir=$work/public" \
  --rpclisten=127.0.0.1:0 --listen=127.0.0.1:0 >"$work/public.log" 2>&1 &
public=$!
for _ in $(seq 100); do grep -q "(inbound)" "$work/public.log" && break; sleep 0.05; done
p2p=$(grep -o 'P2P server listening on 127.0.0.1:[0-9]*' "$work/public.log" | grep -o '[0-9]*$')
rpc=$(grep -o 'RPC server listening on 127.0.0.1:[0-9]*' "$work/public.log" | grep -o '[0-9]*$')
exec 3<>"/dev/tcp/127.0.0.1/$p2p" && printf 'GET /version HTTP/1.0\r\n\r\n' >&3 && version=$(cat <&3)
exec 3<&-
[[ $version == *'"userAgent"'* ]] || { kill $public; fail "peer port did not answer: $version"; }
inbound=$("$bin/talvoctl" -s "127.0.0.1:$rpc" GetConnectedPeerInfo | grep -c '"isOutbound": false')
kill $public
[[ $inbound == 2 ]] || fail "public node listed $inbound inbound peers instead of 2: $(cat "$work/public.log")"

expect_failure "second node on the same RPC port" "Address already in use" \
  "$bin/talvod" "--appdir=$work/second" "--rpclisten=127.0.0.1:$port"
expect_failure "node with an unknown flag" "unknown flag --bogus" "$bin/talvod" "--appdir=$work/n" --bogus
expect_failure "bridge without config.yaml" "could not read config.yaml" bash -c "cd '$work' && exec '$bin/talvo-stratum'"

# A block the solo miner submits pays its reward to the mining address in the explorer ledger, as a
# coin minted at the current DAA score (so it matures like a real reward).
"$ledger_program" --port 0 >"$work/ledger.log" 2>&1 &
ledger=$!
for _ in $(seq 400); do grep -q "listening on" "$work/ledger.log" && break; sleep 0.05; done
lport=$(grep -o 'listening on [0-9]*' "$work/ledger.log" | grep -o '[0-9]*$')
[[ -n $lport ]] || fail "ledger did not start: $(cat "$work/ledger.log")"
TALVOD_STEP_MS=5 TALVOD_LEDGER="http://127.0.0.1:$lport" TALVOD_BLOCK_REWARD_DRIB=123 "$bin/talvod" \
  "--appdir=$work/paying" --rpclisten=127.0.0.1:0 >"$work/paying.log" 2>&1 &
paying=$!
for _ in $(seq 400); do grep -q "is synced" "$work/paying.log" && break; sleep 0.05; done
grep -q "is synced" "$work/paying.log" || fail "paying node did not sync: $(cat "$work/paying.log")"
prpc=$(grep -o 'RPC server listening on 127.0.0.1:[0-9]*' "$work/paying.log" | grep -o '[0-9]*$')
miner_address=talvo:qpumuen7l8wthtz45p3ftn58pvrs9xlumvkuu2xet8egzkcklqtesdznvwn0w
http() { # METHOD PORT PATH [BODY]: the response body
  local body=${4:-}
  exec 3<>"/dev/tcp/127.0.0.1/$2"
  printf '%s %s HTTP/1.0\r\nContent-Type: application/json\r\nContent-Length: %s\r\n\r\n%s' "$1" "$3" "${#body}" "$body" >&3
  sed '1,/^\r$/d' <&3
  exec 3<&-
}
http POST "$prpc" /blocks "{\"hash\":\"ab\",\"miningAddress\":\"$miner_address\"}" >/dev/null
balance=$(http GET "$lport" "/addresses/$miner_address/balance")
kill $paying
[[ $balance == *'"balance":123'* ]] || fail "the block reward was not credited: $balance; $(cat "$work/paying.log")"
coins=$(http GET "$lport" "/addresses/$miner_address/utxos")
score=$(http GET "$lport" /info/virtual-chain-blue-score)
[[ $coins == *"\"blockDaaScore\":\"${score//[^0-9]/}\""* || $coins == *"\"blockDaaScore\":${score//[^0-9]/}"* ]] ||
  fail "the reward was not minted at the current DAA score ($score): $coins"

kill $node
wait $node 2>/dev/null
node=
expect_failure "miner without a node" "error connecting to the RPC server" \
  env TALVOMINER_RETRIES=1 "$bin/talvominer" "--rpcserver=127.0.0.1:$port" --miningaddr=talvo:qq
expect_failure "client without a node" "failed on the RPC server" \
  "$bin/talvoctl" -s "127.0.0.1:$port" GetConnectedPeerInfo
[[ $("$bin/talvoctl" -s "127.0.0.1:$port" GetConnectedPeerInfo 2>&1) != *'"address"'* ]] ||
  fail "talvoctl's error output holds the peer marker"
expect_failure "pool engine without a pool" "no pool given" "$bin/talvo-poolminer" --user talvo:qq.rig1
TALVO_POOLMINER_STEP_MS=10 TALVO_POOLMINER_ARGS_FILE="$work/args.json" \
  timeout 1 "$bin/talvo-poolminer" -a talvo -p stratum+tcp://pool.example.com:3333 -w "talvo:qq.rig 1" >"$work/pool.log" 2>&1
grep -q "Total Speed: [0-9.]* [KMGT]*H/s" "$work/pool.log" || fail "pool engine printed no speed line: $(cat "$work/pool.log")"
[[ $(cat "$work/args.json") == '["-a","talvo","-p","stratum+tcp://pool.example.com:3333","-w","talvo:qq.rig 1"]' ]] ||
  fail "pool engine recorded $(cat "$work/args.json")"
echo "stand-in tools ok"
