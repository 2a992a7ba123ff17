#!/usr/bin/env bash
# Peak memory (maximum resident set size) of packing 1 GiB in one member.
#
#   tests/bench/pack_memory.sh [--unlha] [METHOD...]     (default: -lh5- -lh6- -lh7-)
#
# The GiB is the benchmark corpus repeated. Without --unlha it is piped into
# the engine's compressor (pack_bench reading standard input); with it, it
# is written to a temporary file that `unlha a METHOD` packs into an
# archive. PEXRA_BUILD_DIR names the build folder (default: build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
corpus=${PEXRA_BENCH_CORPUS:-$root/../shared/bench/corpus}
mode=engine
if [[ ${1:-} == --unlha ]]; then mode=unlha; shift; fi
methods=("$@")
[[ ${#methods[@]} -gt 0 ]] || methods=(-lh5- -lh6- -lh7-)
size=$((1 << 30))

# The loop ends when cat dies of SIGPIPE once head has enough: not a failure.
generate() { (while cat "$corpus"/*; do :; done | head -c "$size") || true; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[[ $mode == unlha ]] && generate > "$tmp/big.bin"
for method in "${methods[@]}"; do
  if [[ $mode == unlha ]]; then
    /usr/bin/time -f '%M' -o "$tmp/rss" "$build/bin/unlha" a "$method" "$tmp/out.lzh" "$tmp/big.bin" > /dev/null
    rm -f "$tmp/out.lzh"
  else
    generate | /usr/bin/time -f '%M' -o "$tmp/rss" "$build/bench/pack_bench" "$method" - > /dev/null
  fi
  printf '%s %s: 1 GiB packed with a peak of %d KiB (%.1f MiB)\n' "$mode" "$method" "$(cat "$tmp/rss")" \
    "$(echo "$(cat "$tmp/rss") / 1024" | bc -l)"
done
