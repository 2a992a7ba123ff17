#!/usr/bin/env bash
# Packing and unpacking on five kinds of data, against the usual tools, in
# one run: one table of medians, ratios and peak memory.
#
#   tests/bench/compare.sh [RUNS]          (default 3 runs)
#
# The data is made from what a Debian machine holds, in a temporary folder:
#   text        the benchmark corpus copied eight times and uncompressed manual pages
#   binaries    shared objects of /usr/lib and programs of /usr/bin
#   headers     /usr/include
#   compressed  .gz, .png and .jpg files
#   onefile     one tar of /usr/lib cut to 200 MB
# Each kind is capped in size (MB: 85, 80, 60, 60, 200), scaled by
# PEXRA_BENCH_SCALE (default 1; 0.1 for a quick look).
#
# Packing: unlha a with each method, default (-b0) and best (-b1), against
# gzip -6, xz -6 (one thread each) and 7zz (7z, its defaults). Unpacking the
# -lh5- archive: unlha x into a folder and unlha t, against bsdtar, 7zz and
# lhasa doing the same. Commands run alternately, RUNS rounds; a pack row's
# ratio is to gzip -6, an unpack row's to the fastest of bsdtar, 7zz and
# lhasa for the same verb. Every archive unlha writes is then read back by
# unlha t, lhasa, 7zz and bsdtar; a failure is printed and the script ends
# with status 1.
#
# PEXRA_BUILD_DIR names the build folder (default: build), PEXRA_BENCH_CORPUS
# the corpus folder. PEXRA_BENCH_KINDS picks kinds ("text binaries" ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
corpus=${PEXRA_BENCH_CORPUS:-$root/../shared/bench/corpus}
scale=${PEXRA_BENCH_SCALE:-1}
kinds=${PEXRA_BENCH_KINDS:-text binaries headers compressed onefile}
runs=${1:-3}
unlha=$build/bin/unlha
[[ -x $unlha ]] || { echo "no $unlha: build first" >&2; exit 2; }
for tool in gzip xz 7zz bsdtar lhasa; do
  command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 2; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mb() { awk -v m="$1" -v s="$scale" 'BEGIN { printf "%d", m * s * 1000000 }'; }

# copy_capped LIMIT DEST FILE...: copies regular files until LIMIT bytes.
copy_capped() {
  local limit=$1 dest=$2 total=0 n=0 size
  shift 2
  mkdir -p "$dest"
  for f in "$@"; do
    [[ -f $f && ! -L $f && -r $f ]] || continue
    size=$(stat -c %s "$f")
    ((size > 0)) || continue
    ((total + size <= limit)) || continue
    cp "$f" "$dest/$((n++))_$(basename "$f")"
    total=$((total + size))
  done
}

make_kind() {
  local dir=$tmp/data/$1
  mkdir -p "$dir"
  case $1 in
    text)
      for i in 1 2 3 4 5 6 7 8; do mkdir -p "$dir/copy$i" && cp "$corpus"/* "$dir/copy$i/"; done
      local limit total=0 n=0
      limit=$(mb 85)
      total=$(du -sb "$dir" | cut -f1)
      mkdir -p "$dir/man"
      for f in /usr/share/man/man*/*.gz; do
        ((total < limit)) || break
        local page=$dir/man/$n.txt
        n=$((n + 1))
        zcat "$f" > "$page" 2> /dev/null || continue
        total=$((total + $(stat -c %s "$page")))
      done ;;
    binaries) copy_capped "$(mb 80)" "$dir" /usr/lib/x86_64-linux-gnu/*.so* /usr/bin/* ;;
    headers)
      local list
      mapfile -t list < <(find /usr/include -type f | sort)
      copy_capped "$(mb 60)" "$dir" "${list[@]}" ;;
    compressed)
      local list
      mapfile -t list < <(find /usr/share /usr/lib -type f \( -name '*.gz' -o -name '*.png' -o -name '*.jpg' \) 2> /dev/null | sort)
      copy_capped "$(mb 60)" "$dir" "${list[@]}" ;;
    onefile) tar cf - -C / usr/lib 2> /dev/null | head -c "$(mb 200)" > "$dir/usr-lib.tar" || true ;;
  esac
}

now() { date +%s.%N; }
# timed NAME CMD...: runs CMD, appends "seconds peak-KiB" to $tmp/t/NAME.
timed() {
  local name=$1
  shift
  local t0 t1
  t0=$(now)
  /usr/bin/time -f %M -o "$tmp/mem" "$@" > /dev/null 2> "$tmp/err" || { echo "failed: $*" >&2; cat "$tmp/err" >&2; exit 1; }
  t1=$(now)
  echo "$(echo "$t1 - $t0" | bc -l) $(cat "$tmp/mem")" >> "$tmp/t/$name"
}
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

failed=0
printf '%-11s %-22s %10s %8s %14s %9s\n' kind command seconds ratio bytes peak-MiB
for kind in $kinds; do
  make_kind "$kind"
  data=$tmp/data/$kind
  out=$tmp/out/$kind
  rm -rf "$tmp/t" "$out"
  mkdir -p "$tmp/t" "$out"
  mapfile -t files < <(cd "$data" && find . -type f | sort)
  mapfile -t top < <(cd "$data" && ls -A)
  cat "$data"/* "$data"/*/* > /dev/null 2>&1 || true  # into the page cache
  pack_names=(gzip-6 xz-6 7zz)
  for m in 5 6 7; do pack_names+=("lh$m" "lh$m-b1"); done
  for ((r = 0; r < runs; r++)); do
    (cd "$data" && timed gzip-6 sh -c 'tar cf - "$@" | gzip -6 > "'"$out"'/a.tar.gz"' sh "${files[@]}")
    (cd "$data" && timed xz-6 sh -c 'tar cf - "$@" | xz -6 -T1 > "'"$out"'/a.tar.xz"' sh "${files[@]}")
    rm -f "$out/a.7z"
    (cd "$data" && timed 7zz 7zz a -bd "$out/a.7z" "${top[@]}")
    for m in 5 6 7; do
      for b in 0 1; do
        name=lh$m
        ((b == 0)) || name=lh$m-b1
        rm -f "$out/$name.lzh"
        (cd "$data" && timed "$name" "$unlha" a -r1x1 -lh$m -b$b "$out/$name.lzh" '*.*')
      done
    done
  done
  sizes() {
    case $1 in
      gzip-6) stat -c %s "$out/a.tar.gz" ;; xz-6) stat -c %s "$out/a.tar.xz" ;; 7zz) stat -c %s "$out/a.7z" ;;
      *) stat -c %s "$out/$1.lzh" ;;
    esac
  }
  base=$(median "$tmp/t/gzip-6" 1)
  for name in "${pack_names[@]}"; do
    s=$(median "$tmp/t/$name" 1)
    printf '%-11s %-22s %10.3f %8.3f %14s %9.1f\n' "$kind" "a $name" "$s" "$(echo "$s / $base" | bc -l)" \
      "$(sizes "$name")" "$(echo "$(median "$tmp/t/$name" 2) / 1024" | bc -l)"
  done

  # Unpacking the -lh5- archive: into a fresh folder (x), and testing (t).
  lzh=$out/lh5.lzh
  unpack_names=(x-unlha x-bsdtar x-7zz x-lhasa t-unlha t-bsdtar t-7zz t-lhasa)
  for ((r = 0; r < runs; r++)); do
    for name in "${unpack_names[@]}"; do
      rm -rf "$tmp/x" && mkdir "$tmp/x"
      case $name in
        x-unlha) timed "$name" "$unlha" x "$lzh" "$tmp/x/" ;;
        x-bsdtar) timed "$name" bsdtar -xf "$lzh" -C "$tmp/x" ;;
        x-7zz) timed "$name" 7zz x -bd -y -o"$tmp/x" "$lzh" ;;
        x-lhasa) (cd "$tmp/x" && timed "$name" lhasa xq "$lzh") ;;
        t-unlha) timed "$name" "$unlha" t "$lzh" ;;
        t-bsdtar)
          # shellcheck disable=SC2016  # $1 is the inner shell's
          timed "$name" sh -c 'bsdtar -xOf "$1" > /dev/null' sh "$lzh" ;;
        t-7zz) timed "$name" 7zz t -bd "$lzh" ;;
        t-lhasa) timed "$name" lhasa tq "$lzh" ;;
      esac
    done
  done
  for verb in x t; do
    fastest=$(for o in bsdtar 7zz lhasa; do median "$tmp/t/$verb-$o" 1; done | sort -g | head -1)
    for name in unlha bsdtar 7zz lhasa; do
      s=$(median "$tmp/t/$verb-$name" 1)
      printf '%-11s %-22s %10.3f %8.3f %14s %9.1f\n' "$kind" "$verb lh5 $name" "$s" "$(echo "$s / $fastest" | bc -l)" \
        - "$(echo "$(median "$tmp/t/$verb-$name" 2) / 1024" | bc -l)"
    done
  done

  # Every archive unlha wrote, read back by every reader.
  for a in "$out"/*.lzh; do
    "$unlha" t "$a" > /dev/null || { echo "unlha t fails on $kind $(basename "$a")" >&2; failed=1; }
    lhasa tq "$a" > /dev/null 2>&1 || { echo "lhasa fails on $kind $(basename "$a")" >&2; failed=1; }
    7zz t -bd "$a" > /dev/null 2>&1 || { echo "7zz fails on $kind $(basename "$a")" >&2; failed=1; }
    bsdtar -xOf "$a" > /dev/null 2>&1 || { echo "bsdtar fails on $kind $(basename "$a")" >&2; failed=1; }
  done
  rm -rf "$tmp/data/$kind" "$out" "$tmp/x"
done
exit $failed
