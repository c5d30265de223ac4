#!/usr/bin/env bash
# Line-rate soak (not part of CI): the simulated ECU streams at real
# 9600-baud timing over a pty to the program's stream path for a while per
# register set, refresh delay 0. Prints frames sent, decoded, lost (must be
# 0), CPU time and peak resident memory; fails when a frame was lost.
# With --record sequence|random a recorder writes every frame to a log as a
# recording does; the log is read back and must hold every decoded frame.
#   bench/soak.sh                  # ENGINE for 60 s
#   bench/soak.sh 60 ENGINE TRANS HICAS AC ENGINE2
#   bench/soak.sh --record sequence 60 ENGINE TRANS
#   bench/soak.sh --record random 60 ENGINE
# Environment: TW_BENCH_BUILD (build folder, default build-bench).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
record=none
if [ "${1:-}" = "--record" ]; then record="${2:?--record needs sequence or random}"; shift 2; fi
seconds="${1:-60}"
shift || true
kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then kinds=(ENGINE); fi
build="${TW_BENCH_BUILD:-$root/build-bench}"

if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DTW_BUILD_BENCH=ON >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_soak -j"$(nproc)"

status=0
for k in "${kinds[@]}"; do
  echo "== soak $k, ${seconds}s, recording: $record"
  "$build/bench/bench_soak" "$seconds" "$k" "$record" || status=1
done
exit $status
