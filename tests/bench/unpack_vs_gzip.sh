#!/usr/bin/env bash
# Unpacking time as a ratio to `gzip -d` of a .gz of the same bytes, measured
# in the same run, median of several runs.
#
#   tests/bench/unpack_vs_gzip.sh [--unlha | -j THREADS] METHOD [RUNS]
#
# The input is the benchmark corpus copied eight times (23.4 MB), packed once
# with METHOD by the engine; each run extracts it into a fresh folder with
# unpack_bench x and decompresses the one-file .gz of the same bytes with
# gzip -d into the same folder. -j extracts with that many threads, one
# reader each. --unlha extracts with the unlha tool ("unlha x"), as a user
# would, instead of unpack_bench. PEXRA_BUILD_DIR names the build folder
# (default: build), PEXRA_BENCH_CORPUS the corpus folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
corpus=${PEXRA_BENCH_CORPUS:-$root/../shared/bench/corpus}
jobs=()
unlha=
if [[ ${1:-} == -j ]]; then jobs=(-j "$2"); shift 2; fi
if [[ ${1:-} == --unlha ]]; then unlha=$build/bin/unlha; shift; fi
method=${1:?usage: unpack_vs_gzip.sh [--unlha | -j THREADS] METHOD [RUNS]}
runs=${2:-7}
bench=$build/bench/unpack_bench

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
files=()
for _ in 1 2 3 4 5 6 7 8; do
  for f in "$corpus"/*; do files+=("$f"); done
done
"$bench" pack "$method" "$tmp/in.lzh" "${files[@]}"
cat "${files[@]}" > "$tmp/all"
gzip -6 -c "$tmp/all" > "$tmp/all.gz"
rm "$tmp/all"

now() { date +%s.%N; }
ratios=()
for ((r = 0; r < runs; r++)); do
  rm -rf "$tmp/out" && mkdir "$tmp/out"
  t0=$(now); gzip -d -c "$tmp/all.gz" > "$tmp/out/all"; t1=$(now)
  rm -rf "$tmp/out" && mkdir "$tmp/out"
  if [[ -n $unlha ]]; then
    t2=$(now); "$unlha" x "$tmp/in.lzh" "$tmp/out/" > /dev/null; t3=$(now)
  else
    t2=$(now); "$bench" x "${jobs[@]}" "$tmp/in.lzh" "$tmp/out" > /dev/null; t3=$(now)
  fi
  ratios+=("$(echo "($t3 - $t2) / ($t1 - $t0)" | bc -l)")
  printf 'run %d: gzip -d %.3f s, %s %.3f s\n' "$r" "$(echo "$t1 - $t0" | bc -l)" "$method" "$(echo "$t3 - $t2" | bc -l)"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
printf '%s unpacking / gzip -d: median %.3f over %d runs (archive %s bytes)\n' "$method" "$median" "$runs" \
  "$(stat -c %s "$tmp/in.lzh")"
