#!/usr/bin/env bash
# Peak memory and size of the listings of an archive that is as bad for them
# as a header allows: MEMBERS level-2 members whose names are NAME_BYTES
# control characters each (every one escaped as the four bytes "\x01", so a
# listing that shows names whole is four times the archive), with a comment
# of control characters in what room the name leaves in the header. Each
# member also stores DATA_BYTES of data, which only makes the archive larger. Each line:
# the listing, its size, wall seconds and peak memory (/usr/bin/time -f %M).
#
#   tests/bench/hostile_listing.sh [MEMBERS [NAME_BYTES [DATA_BYTES [UNLHA]]]]
#
# The defaults, 1,100 members of 65,000-byte names and 29,500 bytes of data,
# make a 104 MB archive. UNLHA defaults to $PEXRA_BUILD_DIR/bin/unlha. Target:
# each listing and its peak memory a few MB, whatever the names claim.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PEXRA_BUILD_DIR:-$root/build}
members=${1:-1100} name_bytes=${2:-65000} data_bytes=${3:-29500}
unlha=${4:-$build/bin/unlha}
[[ -x $unlha ]] || { echo "no $unlha: build first" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$members" "$name_bytes" "$data_bytes" "$tmp/hostile.lzh" << 'PY'
import struct, sys
members, name_bytes, data_bytes, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]

def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

def level2(name, data, crc, index):
    # Extended headers: the file name, and a comment in what room the name
    # leaves in the 64 KiB of a header. No common header: its CRC would take
    # longer to work out here than the whole listing takes.
    room = 65535 - 26 - (len(name) + 3) - 3 - 1
    comment = bytes([0x02]) * max(0, min(name_bytes, room))
    extensions = [bytes([0x01]) + name]
    if comment:
        extensions.append(bytes([0x3F]) + comment)
    body = b''
    for i, ext in enumerate(extensions):
        following = len(extensions[i + 1]) + 2 if i + 1 < len(extensions) else 0
        body += ext + struct.pack('<H', following)
    size = 26 + len(body)
    pad = b'\0' if size % 256 == 0 else b''
    size += len(pad)
    base = struct.pack('<H5sIIIBBHBH', size, b'-lh0-', len(data), len(data), 1600000000 + index, 0x20, 2, crc,
                       ord('U'), len(extensions[0]) + 2)
    return base + body + pad + data

data = bytes(range(256)) * (data_bytes // 256) + bytes(data_bytes % 256)
data_crc = crc16(data)
with open(path, 'wb') as out:
    for i in range(members):
        name = bytes([0x01]) * (name_bytes - 8) + b'%08d' % i
        out.write(level2(name, data, data_crc, i))
    out.write(b'\0')
PY

measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %M" -o "$tmp/time" "$@" > "$tmp/out" 2> "$tmp/err" || true
  local size
  size=$(stat -c %s "$tmp/out")
  awk -v n="$name" -v s="$size" '{ printf "%-14s %12d bytes   wall %6.2f s   peak %8.1f MiB\n", n, s, $1, $2 / 1024 }' \
    "$tmp/time"
}

printf '%-14s %12d bytes\n' "archive" "$(stat -c %s "$tmp/hostile.lzh")"
measure "l" "$unlha" l "$tmp/hostile.lzh"
measure "l -f1" "$unlha" l -f1 "$tmp/hostile.lzh"
measure "t" "$unlha" t "$tmp/hostile.lzh"
