#!/usr/bin/env bash
# Coverage-guided fuzzing of one reader: fuzz/run.sh TARGET SECONDS (TARGET: png, bmp, jpeg or
# tiff).
# Builds the libFuzzer targets with clang into build-fuzz/ (the engine and the fuzz targets
# only), runs TARGET for SECONDS on build-fuzz/corpus/TARGET (a working copy of
# fuzz/corpus/TARGET that keeps what earlier runs found; the committed corpus is never written)
# and keeps any failing input in build-fuzz/crashes/TARGET/. Exits non-zero when the target
# crashed, leaked, hung or ran out of memory, after saying how to make the input a regression.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: fuzz/run.sh png|bmp|jpeg|tiff SECONDS" >&2
  exit 2
}
[ $# -eq 2 ] || usage
target=$1
seconds=$2
case "$target" in
  png | bmp) extension=$target ;;
  jpeg) extension=jpg ;;
  tiff) extension=tif ;;
  *) usage ;;
esac
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || usage

build=$root/build-fuzz
fuzzer=$build/fuzz/${target}_fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DFOLIVANE_FUZZ=ON \
  -DFOLIVANE_BUILD_APP=OFF -DFOLIVANE_BUILD_TESTS=OFF -DFOLIVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${target}_fuzz" >/dev/null

corpus=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes" "$build/logs"
cp "$root/fuzz/corpus/$target"/* "$corpus"/
# Each run's failing inputs carry its start time, so a report names only what this run found.
prefix=$crashes/$(date +%Y%m%d-%H%M%S)-
log=$build/logs/$target.log

# -timeout: one input may take this many seconds before it counts as a hang.
# -rss_limit_mb: the fuzz build's pages are at most 16 MiB, so a run of 2 GB is a fault.
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$prefix" -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ "$status" -eq 0 ]; then
  echo "fuzz $target: ${runs:-?} inputs in $seconds s, no failure ($(ls "$corpus" | wc -l) in $corpus)"
  exit 0
fi

echo "fuzz $target: FAILED (exit $status); the end of its log ($log):" >&2
tail -n 40 "$log" >&2
shopt -s nullglob
found=("$prefix"*)
if [ ${#found[@]} -eq 0 ]; then
  echo "fuzz $target: no input was saved; see $log" >&2
  exit "$status"
fi
input=${found[0]}
name=$(basename "$input")
cat >&2 <<EOF

The input that failed is $input. To make it a regression input:
  1. Minimise it (keeps failing the same way, fewer bytes):
       $fuzzer -minimize_crash=1 -max_total_time=60 -exact_artifact_path=$crashes/min-$name $input
  2. Replay it alone to see the sanitizer's report: $fuzzer $crashes/min-$name
  3. Copy it to fuzz/corpus/$target/regression-<what-it-does>.$extension, fix the reader, and add
     it as a row of the reader's hostile-input table in tests/image/. ctest replays the corpus
     (${target}_fuzz_corpus) in every build from then on.
EOF
exit "$status"
