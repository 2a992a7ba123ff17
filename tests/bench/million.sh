#!/usr/bin/env bash
# A tree of many small files (default 1,000,000; about 300 bytes each, text
# cut from the benchmark corpus, 1,000 to a folder): unlha a with one thread
# and with the default count, then l, t and x of the archive beside bsdtar
# and lhasa doing the same. Each line: wall seconds, CPU seconds (user +
# system) and peak memory (/usr/bin/time -f %M).
#
#   tests/bench/million.sh [FILES]
#
# Needs FILES inodes and about 1.5 KB of disk per file in $TMPDIR. Targets:
# a with the default threads faster than -j1; l at most 0.8 × bsdtar's time;
# peak memory at most 64 MiB, or proportional to what the output must hold
# (a listing is returned in one buffer, so l holds its whole text).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
corpus=${PEXRA_BENCH_CORPUS:-$root/../shared/bench/corpus}
count=${1:-1000000}
unlha=$build/bin/unlha
[[ -x $unlha ]] || { echo "no $unlha: build first" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$count" "$tmp/tree" "$corpus/alice29.txt" << 'PY'
import os, random, sys
count, root, source = int(sys.argv[1]), sys.argv[2], open(sys.argv[3], 'rb').read()
random.seed(1)
for i in range(count):
    folder = os.path.join(root, 'd%04d' % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder)
    start, length = random.randrange(len(source) - 600), random.randrange(20, 600)
    with open(os.path.join(folder, 'f%07d.txt' % i), 'wb') as f:
        f.write(source[start:start + length])
PY

measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$tmp/time" "$@" > /dev/null 2> "$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  awk -v n="$name" '{ printf "%-16s wall %8.2f s   cpu %8.2f s   peak %8.1f MiB\n", n, $1, $2 + $3, $4 / 1024 }' "$tmp/time"
}

cd "$tmp/tree"
measure "a -j1" "$unlha" a -j1 -r2 -x1 "$tmp/one.lzh" '*.*'
measure "a" "$unlha" a -r2 -x1 "$tmp/all.lzh" '*.*'
cmp -s "$tmp/one.lzh" "$tmp/all.lzh" || { echo "the archives differ by thread count" >&2; exit 1; }
cd "$tmp"
rm -rf "$tmp/tree"
measure "l unlha" "$unlha" l all.lzh
measure "l bsdtar" bsdtar -tvf all.lzh
measure "t unlha" "$unlha" t all.lzh
measure "t lhasa" lhasa tq all.lzh
mkdir x1 x2 x3
measure "x unlha" "$unlha" x all.lzh x1/
measure "x bsdtar" bsdtar -xf all.lzh -C x2
(cd x3 && measure "x lhasa" lhasa xq ../all.lzh)
