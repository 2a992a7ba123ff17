// SHA-256 (FIPS 180-4), plain C++; with the x86 SHA extensions when the CPU
// has them, because one corpus member is 4.4 GiB.
#include "unlha/sha256.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace testsupport {
namespace {

// One constant per round, shared by both block functions; the SHA-NI one loads four at a time, so
// the order matters to both.
constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, because a shift by 32 is undefined.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Mixes one 64-byte block into the state h. The block is read as 16 big-endian words and stretched
// to 64, one for each round.
void blockPortable(uint32_t* h, const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) | p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The rounds' result is added to the old state, not stored over it, which chains each block to
  // those before.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

#if defined(__x86_64__)
// The usual SHA-NI round sequence: state kept as ABEF/CDGH pairs, four rounds
// per step, message schedule with sha256msg1/msg2.
__attribute__((target("sha,sse4.1"))) void blockShaNi(uint32_t* state, const uint8_t* data) {
  // Reverses the bytes within each 32-bit word, as the message is big-endian and the CPU is not.
  const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // The round instruction wants A, B, E, F in one register and C, D, G, H in the other, while the
  // state is stored as A to H in order.
  tmp = _mm_shuffle_epi32(tmp, 0xB1);
  s1 = _mm_shuffle_epi32(s1, 0x1B);
  __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
  s1 = _mm_blend_epi16(s1, tmp, 0xF0);
  const __m128i abef = s0, cdgh = s1;
  __m128i msg[4];
  for (int i = 0; i < 4; ++i)
    msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), mask);
  for (int r = 0; r < 16; ++r) {
    // msg is a ring of the last 16 schedule words. From step 4 on, the slot used holds the four
    // oldest words and is overwritten with the next four.
    __m128i& m = msg[r & 3];
    if (r >= 4) {
      // m = msg1(m, next) + alignr(prev, prev2) then msg2 with prev.
      m = _mm_sha256msg1_epu32(m, msg[(r + 1) & 3]);
      m = _mm_add_epi32(m, _mm_alignr_epi8(msg[(r + 3) & 3], msg[(r + 2) & 3], 4));
      m = _mm_sha256msg2_epu32(m, msg[(r + 3) & 3]);
    }
    __m128i k = _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kK[4 * r])));
    // Each instruction does two rounds with the lower two words of k, so the shuffle brings the
    // upper two down for the second. The registers swap roles in between: the old ABEF serves as
    // the new CDGH.
    s1 = _mm_sha256rnds2_epu32(s1, s0, k);
    k = _mm_shuffle_epi32(k, 0x0E);
    s0 = _mm_sha256rnds2_epu32(s0, s1, k);
  }
  s0 = _mm_add_epi32(s0, abef);
  s1 = _mm_add_epi32(s1, cdgh);
  // Undoes the shuffles from the start, so that the state is again A to H and either block
  // function can take the next block.
  tmp = _mm_shuffle_epi32(s0, 0x1B);
  s1 = _mm_shuffle_epi32(s1, 0xB1);
  s0 = _mm_blend_epi16(tmp, s1, 0xF0);
  s1 = _mm_alignr_epi8(s1, tmp, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), s0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), s1);
}

// Both features are needed, since blockShaNi() is compiled for SHA and SSE4.1 and would stop with
// an illegal instruction on a CPU lacking either.
bool hasShaNi() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b >> 29) & 1;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return sha && ((c >> 19) & 1);  // SSE4.1
}
const bool kShaNi = hasShaNi();
#endif

}  // namespace

Sha256Sink::Sha256Sink()
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256Sink::block(const uint8_t* p) {
#if defined(__x86_64__)
  if (kShaNi) return blockShaNi(h_.data(), p);
#endif
  blockPortable(h_.data(), p);
}

// Between calls buffer_ holds the used_ bytes, fewer than 64, that do not yet fill a block. With
// 60 waiting, a write of 10 tops it up with 4, hashes the block and keeps the other 6.
void Sha256Sink::write(const uint8_t* data, size_t size) {
  total_ += size;
  if (used_) {
    const size_t take = std::min(size, 64 - used_);
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ < 64) return;
    block(buffer_);
    used_ = 0;
  }
  while (size >= 64) {
    block(data);
    data += 64;
    size -= 64;
  }
  std::memcpy(buffer_, data, size);
  used_ = size;
}

// The padding goes through write() and changes h_, so call this once, after the last data.
std::string Sha256Sink::hex() {
  const uint64_t bits = total_ * 8;
  uint8_t pad[72] = {0x80};
  // The padding must leave exactly 8 bytes of a block for the length. With 3 bytes waiting it is
  // 53, as 3 + 53 + 8 = 64; with 60 waiting the length no longer fits, so it is 60 and runs to
  // 128. The longest case, 56 waiting, fills all 72 bytes of pad.
  const size_t padLength = (used_ < 56 ? 56 : 120) - used_;
  for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  // write() counts the padding as data, so the message's own length is put back afterwards.
  const uint64_t keep = total_;
  write(pad, padLength + 8);
  total_ = keep;
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint32_t v : h_)
    for (int s = 28; s >= 0; s -= 4) out += digits[(v >> s) & 0xF];
  return out;
}

std::string sha256Hex(const std::string& bytes) {
  Sha256Sink sink;
  sink.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return sink.hex();
}

}  // namespace testsupport
