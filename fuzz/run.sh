#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each of them
# for a bounded time from the committed seed corpus.
#   fuzz/run.sh                 # every target, 10 minutes each
#   fuzz/run.sh 60              # every target, 60 s each
#   TW_FUZZ_TOTAL=240 fuzz/run.sh   # 240 s shared among all targets (what CI runs)
#   fuzz/run.sh 3600 fuzz_stream
# Environment: TW_FUZZ_BUILD (build folder, default build-fuzz),
# TW_FUZZ_JOBS (parallel fuzzing processes per target, default 1).
# New inputs go to <build>/corpus/<target> (seeded from fuzz/corpus/<target>);
# a crash, leak or undefined behaviour stops the run, leaves the input in
# <build>/artifacts/ and makes the script fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
# A fixed total budget shared among the targets (at least 20 s each).
if [ -n "${TW_FUZZ_TOTAL:-}" ]; then
  seconds=$(( TW_FUZZ_TOTAL / ${#targets[@]} ))
  if [ "$seconds" -lt 20 ]; then seconds=20; fi
fi
build="${TW_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${TW_FUZZ_JOBS:-1}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_BUILD_FUZZ=ON
fi
cmake --build "$build" --target fuzz -j"$(nproc)"

# A smaller quarantine than the default 256 MB keeps long runs small and
# quick; use-after-free is still caught for recently freed memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  extra=()
  if [ -f "$root/fuzz/${t#fuzz_}.dict" ]; then extra+=("-dict=$root/fuzz/${t#fuzz_}.dict"); fi
  if [ "$jobs" -gt 1 ]; then extra+=("-jobs=$jobs" "-workers=$jobs"); fi
  echo "== $t: ${seconds}s"
  if ! (cd "$build" && "$build/fuzz/$t" "$corpus" "$root/fuzz/corpus/$t" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "${extra[@]}" \
        >"$build/$t.log" 2>&1); then
    status=1
    echo "!! $t failed; last lines of $build/$t.log:"
    tail -n 60 "$build/$t.log"
  else
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)|DONE" "$build/$t.log" || true
  fi
done
exit $status
