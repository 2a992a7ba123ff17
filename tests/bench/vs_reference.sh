#!/usr/bin/env bash
# One-core packing against the classic LHA tool, every method, default and
# best mode, on the three sets of ../shared/bench: the archive's size beside
# the reference's (its README gives them), and CPU time (user + system, one
# thread, pinned to one core with taskset) as a ratio to the reference's.
#
#   tests/bench/vs_reference.sh [RUNS]        (default 3)
#
# The reference tool is not installed here; its README gives its speed as a
# multiple of `gzip -6` on the same bytes (-lh5- 1.04 ×, -lh7- 2.6 ×, on
# corpus/). So each round times `cat FILES | gzip -6` in the same run,
# alternately with unlha, and the ratio is
#   (unlha CPU ÷ gzip CPU) ÷ the reference's multiple.
# The README gives no figure for -lh6-: it is taken as -lh7-'s (the same
# search over a window half the size), and the row is marked so.
#
# PEXRA_BUILD_DIR names the build folder (default build), PEXRA_BENCH_SETS the
# folder of the sets (default ../shared/bench), PEXRA_BENCH_CPU the core
# (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
sets=${PEXRA_BENCH_SETS:-$root/../shared/bench}
cpu=${PEXRA_BENCH_CPU:-3}
runs=${1:-3}
unlha=$build/bin/unlha
[[ -x $unlha ]] || { echo "no $unlha: build first" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The reference's sizes (../shared/bench/README.md) and speed multiples.
declare -A refSize=(
  [corpus-5]=1071993 [binaries-5]=4979573 [headers-5]=837080
  [corpus-6]=987804 [binaries-6]=4694128 [headers-6]=785125
  [corpus-7]=952586 [binaries-7]=4605397 [headers-7]=777173)
declare -A refSpeed=([5]=1.04 [6]=2.6 [7]=2.6)

# cpu_of CMD...: user + system seconds of CMD, pinned to one core.
cpu_of() {
  /usr/bin/time -f '%U %S' -o "$tmp/time" taskset -c "$cpu" "$@" > /dev/null 2>&1
  awk '{ printf "%.3f", $1 + $2 }' "$tmp/time"
}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-9s %-10s %10s %10s %8s %10s\n' set method bytes reference under-% cpu÷ref
for set in corpus binaries headers; do
  cd "$sets/$set"
  cat ./* > /dev/null  # into the page cache
  for m in 5 6 7; do
    for b in 0 1; do
      : > "$tmp/ours"
      : > "$tmp/gzip"
      for ((r = 0; r < runs; r++)); do
        cpu_of sh -c 'cat ./* | gzip -6' >> "$tmp/gzip"
        echo >> "$tmp/gzip"
        rm -f "$tmp/a.lzh"
        cpu_of "$unlha" a -j1 -lh$m -b$b "$tmp/a.lzh" '*.*' >> "$tmp/ours"
        echo >> "$tmp/ours"
      done
      size=$(stat -c %s "$tmp/a.lzh")
      ref=${refSize[$set-$m]}
      ratio=$(awk -v o="$(median < "$tmp/ours")" -v g="$(median < "$tmp/gzip")" -v k="${refSpeed[$m]}" \
        'BEGIN { printf "%.2f", (g > 0 ? o / g : 0) / k }')
      note=""
      [[ $m == 6 ]] && note=" (ref. speed of -lh7-)"
      printf '%-9s %-10s %10d %10d %8.2f %10s%s\n' "$set" "-lh$m- -b$b" "$size" "$ref" \
        "$(awk -v s="$size" -v r="$ref" 'BEGIN { print (r - s) * 100 / r }')" "$ratio" "$note"
    done
  done
done
