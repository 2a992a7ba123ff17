// A match that reaches before a member's first byte reads the window's
// initial spaces, whatever members the same thread decoded before: the
// decoders keep one window buffer per thread and skip refilling it when
// nothing has overwritten its front, so that bookkeeping must hold across
// methods of different window sizes and across members that slide the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stream.h"
#include "codec/bit_writer.h"
#include "codec/block_writer.h"
#include "codec/decoder.h"

namespace {

using lha::LzCode;

struct Member {
  const char* method;
  std::vector<LzCode> codes;
  std::string expected;
};

std::string streamOf(const char* method, const std::vector<LzCode>& codes) {
  const bool small = std::string(method) == "-lh5-";
  const lha::lh::PositionTable table = small ? lha::lh::PositionTable{14, 4} : lha::lh::PositionTable{17, 5};
  lha::BitWriter bits;
  for (size_t begin = 0; begin < codes.size(); begin += lha::lh::kMaxBlockCodes) {
    const size_t count = std::min<size_t>(codes.size() - begin, lha::lh::kMaxBlockCodes);
    lha::writeBlock(table, codes.data() + begin, static_cast<unsigned>(count), bits);
  }
  bits.alignToByte();
  return std::string(reinterpret_cast<const char*>(bits.data()), bits.size());
}

// `c`, then repeats of it `total` bytes long in all.
Member run(const char* method, char c, size_t total) {
  Member m{method, {lha::literalCode(static_cast<uint8_t>(c))}, std::string(total, c)};
  for (size_t made = 1; made < total;) {
    const size_t n = std::min<size_t>(256, total - made);
    if (n >= 3) {
      m.codes.push_back(lha::matchCode(static_cast<unsigned>(n), 1));
    } else {
      for (size_t k = 0; k < n; ++k) m.codes.push_back(lha::literalCode(static_cast<uint8_t>(c)));
    }
    made += n;
  }
  return m;
}

// Ten bytes copied from `distance` before the first byte, then one literal.
Member reachingBack(const char* method, uint32_t distance) {
  return {method, {lha::matchCode(10, distance), lha::literalCode('e')}, std::string(10, ' ') + "e"};
}

TEST(DecoderWindow, MatchesBeforeTheFirstByteReadSpacesAfterAnyEarlierMember) {
  const std::vector<Member> members = {
      run("-lh7-", 'x', 3),                // leaves the large window clean
      run("-lh5-", 'Q', 20000),            // writes over the large window's front
      reachingBack("-lh7-", 40000),        // must see spaces there again
      reachingBack("-lh5-", 8000),
      run("-lh5-", 'Z', 300000),           // slides the window
      reachingBack("-lh5-", 5000),
      run("-lh7-", 'y', 70000),
      reachingBack("-lh7-", 65000),
  };
  for (size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE("member " + std::to_string(i));
    const Member& m = members[i];
    const std::string packed = streamOf(m.method, m.codes);
    lha::MemorySource source(packed);
    lha::VectorSink sink;
    lha::decodeMember(m.method, source, m.expected.size(), sink);
    EXPECT_TRUE(std::string(sink.bytes.begin(), sink.bytes.end()) == m.expected);
  }
}

}  // namespace
