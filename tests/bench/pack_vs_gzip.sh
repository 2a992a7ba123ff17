#!/usr/bin/env bash
# Packing time as a ratio to `gzip -6` on the same bytes, measured in the
# same run, median of several runs; and the packed size of one copy.
#
#   tests/bench/pack_vs_gzip.sh [--unlha] METHOD [RUNS]
#
# METHOD is -lh5-, -lh6- or -lh7-. The timed input is the benchmark corpus
# copied eight times (88 files); the size is that of one copy. Without
# --unlha the engine's compressor runs alone (pack_bench: packed streams,
# no archive); with it, `unlha a METHOD archive files...` writes a real
# archive. gzip writes its .gz into the same temporary folder. Build the
# engine-level program first: cmake --build <build folder> --target
# pack_bench. PEXRA_BUILD_DIR names the build folder (default: build),
# PEXRA_BENCH_CORPUS the corpus folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
corpus=${PEXRA_BENCH_CORPUS:-$root/../shared/bench/corpus}
mode=engine
if [[ ${1:-} == --unlha ]]; then mode=unlha; shift; fi
method=${1:?usage: pack_vs_gzip.sh [--unlha] METHOD [RUNS]}
runs=${2:-5}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in 1 2 3 4 5 6 7 8; do
  mkdir -p "$tmp/eight/copy$i"
  cp "$corpus"/* "$tmp/eight/copy$i/"
done
shopt -s nullglob
eight=("$tmp"/eight/copy*/*)
one=("$tmp"/eight/copy1/*)

pack() {  # pack eight|one ; prints the packed size
  if [[ $mode == unlha ]]; then
    rm -f "$tmp/out.lzh"
    # Members keep their copyN/ folder, so that the eight copies differ in name.
    if [[ $1 == eight ]]; then
      "$build/bin/unlha" a -r2x1 "$method" "$tmp/out.lzh" "$tmp/eight/*.*" > "$tmp/log" || { cat "$tmp/log"; exit 1; }
    else
      "$build/bin/unlha" a -x1 "$method" "$tmp/out.lzh" "$tmp/eight/copy1/*.*" > "$tmp/log" || { cat "$tmp/log"; exit 1; }
    fi
    stat -c %s "$tmp/out.lzh"
  else
    local files
    if [[ $1 == eight ]]; then files=("${eight[@]}"); else files=("${one[@]}"); fi
    "$build/bench/pack_bench" "$method" "${files[@]}" | sed -E 's/.*-> ([0-9]+) bytes.*/\1/'
  fi
}

now() { date +%s.%N; }
cat "${eight[@]}" > /dev/null  # into the page cache
ratios=()
for ((r = 0; r < runs; r++)); do
  t0=$(now); gzip -6 -c "${eight[@]}" > "$tmp/out.gz"; t1=$(now)
  pack eight > /dev/null; t2=$(now)
  ratios+=("$(echo "($t2 - $t1) / ($t1 - $t0)" | bc -l)")
  printf 'run %d: gzip -6 %.3f s, %s %s %.3f s, ratio %.3f\n' "$r" "$(echo "$t1 - $t0" | bc -l)" "$mode" "$method" \
    "$(echo "$t2 - $t1" | bc -l)" "${ratios[-1]}"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf '%s %s: median time ratio to gzip -6: %.3f (%d runs); packed size of the corpus: %s bytes\n' \
  "$mode" "$method" "$median" "$runs" "$(pack one)"
