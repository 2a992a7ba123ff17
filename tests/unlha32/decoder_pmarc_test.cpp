// -pm1- has no sample in the corpus: streams written here from the format's
// description decode to what a plain model of the format says, through every
// code word of the 32 literal-range codes, every match kind at every
// distance width, every run and length class. -pm2- is checked by the corpus;
// the move-to-front list both use is checked here against the plain form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/stream.h"
#include "codec/decoder.h"
#include "codec/literal_list_window.h"
#include "codec/match_copy.h"
#include "codec/move_to_front.h"
#include "format/crc16.h"
#include "unlha/pmarc1_encoder.h"

namespace {

using testsupport::Pmarc1Writer;
using testsupport::SimpleMoveToFront;

struct Decoded {
  std::string bytes;
  uint16_t crc;
};

Decoded decode(const char* method, const std::string& packed, uint64_t size) {
  lha::MemorySource in(packed);
  lha::VectorSink out;
  const uint16_t crc = lha::decodeMember(method, in, size, out);
  return {std::string(out.bytes.begin(), out.bytes.end()), crc};
}

// Where two outputs part, rather than both whole in a failure message.
size_t firstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

uint16_t crcOf(const std::string& s) { return lha::crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Writes items and keeps the output they stand for, by the plain model.
class Plan {
 public:
  explicit Plan(unsigned rangeCode) : writer(rangeCode) {}

  void literals(const std::vector<unsigned>& indices, bool alternate) {
    writer.literals(indices, alternate);
    for (unsigned index : indices) put(list.at(index));
    matchFollows = indices.size() < 216;
  }
  void match(unsigned kind, unsigned length, unsigned distance) {
    writer.match(kind, length, distance, out.size(), !matchFollows);
    matchFollows = false;
    for (unsigned i = 0; i < length; ++i) put(out[out.size() - distance - 1]);
  }

  Pmarc1Writer writer;
  SimpleMoveToFront list;
  std::string out;
  bool matchFollows = false;

 private:
  void put(char c) {
    out += c;
    list.use(static_cast<uint8_t>(c));
  }
};

// The list indices a code can send: the first and last of each range it has
// a word for.
std::vector<unsigned> codableIndices(unsigned rangeCode) {
  const unsigned edges[] = {0, 15, 16, 31, 32, 63, 64, 127, 128, 191, 192, 255};
  std::vector<unsigned> out;
  for (unsigned i : edges)
    if (Pmarc1Writer::canCode(rangeCode, i)) out.push_back(i);
  return out;
}

TEST(Pmarc1Decoder, EveryCodeWordKindAndLengthClassOfEveryLiteralCode) {
  const unsigned runs[] = {1, 3, 4, 10, 11, 24, 25, 88, 89, 216};
  const unsigned lengths[] = {3, 5, 6, 10, 11, 14, 15, 22, 23, 84, 85, 116, 117, 244};
  for (unsigned t = 0; t < 32; ++t) {
    SCOPED_TRACE("literal code " + std::to_string(t));
    Plan plan(t);
    const std::vector<unsigned> indices = codableIndices(t);
    std::mt19937 random(t);
    std::vector<int> kindsSeen(6);
    size_t item = 0;
    // Far enough for the longest distance fields (13 bits from 6,720 on).
    while (plan.out.size() < 12000) {
      const unsigned count = runs[item % std::size(runs)];
      std::vector<unsigned> run;
      for (unsigned i = 0; i < count; ++i) run.push_back(indices[(item + i) % indices.size()]);
      plan.literals(run, item % 2 == 1);
      // A match of each kind in turn where the position allows it, at the
      // farthest distance the kind reaches or at one inside its range.
      const uint64_t p = plan.out.size();
      const unsigned kind = static_cast<unsigned>(item % 6);
      const unsigned length = kind < 2 ? 2 : lengths[item % std::size(lengths)];
      unsigned first, last;
      if (Pmarc1Writer::distanceRange(kind, p, first, last)) {
        plan.match(kind, length, item % 3 ? last : first + static_cast<unsigned>(random() % (last - first + 1)));
        ++kindsSeen[kind];
      } else if (plan.matchFollows) {
        plan.match(kind < 2 ? 0 : 2, length, 0);
      }
      ++item;
    }
    for (unsigned kind = 0; kind < 6; ++kind) EXPECT_GT(kindsSeen[kind], 0) << "kind " << kind;
    const std::string packed = plan.writer.finish();
    const Decoded d = decode("-pm1-", packed, plan.out.size());
    ASSERT_EQ(d.bytes.size(), plan.out.size());
    EXPECT_EQ(firstDifference(d.bytes, plan.out), plan.out.size());
    EXPECT_EQ(d.crc, crcOf(plan.out));
  }
}

// A stream written bit by bit, "0101...", padded to whole bytes.
std::string fromBits(const std::string& bits) {
  std::string out((bits.size() + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
  return out;
}

TEST(Pmarc1Decoder, HandWrittenLiteralsOfSomeCodes) {
  // Code t, an item bit 1, a run of one literal ("00"), the range's word and
  // the index's low bits.
  struct Case {
    const char* bits;
    unsigned index;
  };
  const Case cases[] = {
      {"00000"
       "1"
       "00"
       "01"
       "000101",
       69},  // code 0, range 3
      {"10001"
       "1"
       "00"
       "10"
       "000000",
       64},  // code 17, range 3 by its second word
      {"10001"
       "1"
       "00"
       "000"
       "111111",
       127},  // code 17, range 3 by its first word
      {"10001"
       "1"
       "00"
       "11"
       "000001",
       129},  // code 17, range 4 by its second word
      {"11111"
       "1"
       "00"
       "1111",
       15},  // code 31: no word, range 0
      {"01001"
       "1"
       "00"
       "1001"
       "000011",
       195},  // code 9, range 5
      {"10000"
       "1"
       "00"
       "11111"
       "111111",
       255},  // code 16, range 5
  };
  for (const Case& c : cases) {
    const Decoded d = decode("-pm1-", fromBits(c.bits), 1);
    EXPECT_EQ(d.bytes, std::string(1, static_cast<char>(SimpleMoveToFront().at(c.index)))) << c.bits;
  }
}

TEST(Pmarc1Decoder, ReadsWhatTheEncoderMakesOfTextAndBinaryData) {
  std::string text;
  for (int i = 0; text.size() < 30000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the text\n";
  std::string binary;
  std::mt19937 random(7);
  while (binary.size() < 20000) {
    // Runs of random bytes and repeats from far back.
    if (binary.size() > 12000 && random() % 3 == 0)
      binary += binary.substr(random() % 4000, 50 + random() % 200);
    else
      binary += static_cast<char>(random() % 256);
  }
  // Runs and short periods: matches that overlap what they copy.
  std::string runs;
  for (int i = 0; runs.size() < 20000; ++i)
    runs += std::string(1 + i * 37 % 300, static_cast<char>('a' + i % 5)) + std::string(i % 7 + 1, 'x') +
            std::string(i % 90, "xyz"[i % 3]) + "abcabcabcabcabcabcabcabcabcabcabcabcabcabcabc";
  for (const std::string* data : {&text, &binary, &runs}) {
    for (unsigned t : {0u, 5u, 9u, 16u}) {
      const std::string packed = testsupport::encodePmarc1(*data, t);
      const Decoded d = decode("-pm1-", packed, data->size());
      EXPECT_EQ(firstDifference(d.bytes, *data), data->size()) << "code " << t;
      EXPECT_EQ(d.crc, crcOf(*data));
    }
  }
}

TEST(Pmarc1Decoder, MayReadAFewBytesPastThePackedDataButNotMore) {
  // The last literal (index 0 in range 0 of code 0) ends in eight zero bits:
  // a writer may leave that byte out.
  Pmarc1Writer writer(0);
  writer.literals({5, 0});
  std::string packed = writer.finish();
  ASSERT_EQ(packed.back(), '\0');
  packed.pop_back();
  SimpleMoveToFront list;
  const char first = static_cast<char>(list.at(5));
  EXPECT_EQ(decode("-pm1-", packed, 2).bytes, std::string(2, first));

  // Far more output than the bits give: the stream ends early.
  const std::string data(5000, 'x');
  const std::string whole = testsupport::encodePmarc1(data + "abcdefghijklmnopqrstuvwxyz", 0);
  EXPECT_THROW(decode("-pm1-", whole.substr(0, whole.size() / 2), data.size() + 26), lha::Error);
}

TEST(Pmarc1Decoder, AMatchBeforeTheFirstByteIsCorrupt) {
  // Code 0, then a match of kind 0 with distance 0 at position 0.
  try {
    decode("-pm1-", std::string(4, '\0'), 10);
    FAIL() << "decoded";
  } catch (const lha::Error& e) {
    EXPECT_EQ(e.kind(), lha::ErrorKind::Corrupt);
  }
}

TEST(MoveToFront, CatchingUpOnManyBytesEqualsMovingEachInTurn) {
  std::mt19937 random(11);
  lha::MoveToFront batched;
  SimpleMoveToFront plain;
  std::vector<uint8_t> output;
  std::vector<std::pair<size_t, size_t>> pieces;  // offsets: the output may move while it grows
  const auto catchUp = [&] {
    std::vector<lha::MoveToFront::Piece> at;
    for (auto [from, to] : pieces)
      if (from != to) at.push_back({output.data() + from, output.data() + to});
    if (!at.empty()) batched.catchUp(at.data(), static_cast<unsigned>(at.size()));
    pieces.clear();
  };
  size_t synced = 0;
  for (int step = 0; step < 12000; ++step) {
    const unsigned what = random() % 8;
    if (what < 2) {
      // A literal: both lists give the same byte for an index.
      pieces.push_back({synced, output.size()});
      catchUp();
      const unsigned index = what == 0 ? random() % 8 : 255 - random() % (random() % 2 ? 4 : 256);
      const uint8_t b = batched.take(index);
      ASSERT_EQ(b, plain.at(index)) << "step " << step;
      plain.use(b);
      output.push_back(b);
      synced = output.size();
      continue;
    }
    // Copied bytes: from a few values, from all, one value many times, or
    // every value in turn; sometimes the list sees them as a piece of their
    // own, as for the bytes after a match that repeats itself.
    if (what == 2) {
      pieces.push_back({synced, output.size()});
      synced = output.size();
    }
    const unsigned n = 1 + random() % 40;
    const unsigned kind = random() % 16;
    const unsigned spread = kind < 5 ? 6 : 256;
    const uint8_t start = static_cast<uint8_t>(random());
    for (unsigned i = 0; i < (kind == 6 ? 300 : kind == 7 ? 512 : n); ++i) {
      const uint8_t b = kind == 6   ? start
                        : kind == 7 ? static_cast<uint8_t>(start + i)
                                    : static_cast<uint8_t>(random() % spread * (256 / spread));
      output.push_back(b);
      plain.use(b);
    }
    if (pieces.size() > 6) {
      pieces.push_back({synced, output.size()});
      catchUp();
      synced = output.size();
    }
  }
}

// The window's list leaves out the bytes of matches that repeat themselves
// and keeps the rest as pieces: through literals, short and long matches,
// runs of one byte, whole periods and flushes, the bytes it gives for an
// index are those of a list moved byte by byte.
TEST(LiteralListWindow, GivesTheBytesOfAListMovedByteByByte) {
  std::mt19937 random(5);
  const size_t history = 8192;
  const uint64_t total = 700000;
  lha::VectorSink sink;
  lha::LiteralListWindow window(history, total, sink);
  SimpleMoveToFront plain;
  std::string expected;
  uint8_t* out = window.window.out;
  uint64_t produced = 0;
  while (produced < total) {
    uint8_t* const stop = window.window.blockEnd();
    while (out < stop) {
      const uint64_t position = window.position(out);
      const unsigned what = random() % 8;
      if (what < 3 || position == 0) {
        const unsigned index = what == 0 ? 255 - random() % 8 : what == 1 ? random() % 256 : random() % 16;
        const uint8_t b = plain.at(index);
        out = window.literal(out, index);
        ASSERT_EQ(out[-1], b) << "at " << position;
        plain.use(b);
        expected += static_cast<char>(b);
        continue;
      }
      const size_t reach = static_cast<size_t>(std::min<uint64_t>(position, history));
      size_t distance;
      unsigned length;
      switch (what) {
        case 3: distance = 1, length = 2 + random() % 255; break;                             // a run of one byte
        case 4: distance = 1 + random() % 8, length = distance * (3 + random() % 20); break;  // whole periods
        case 5: distance = 1 + random() % 40, length = 2 + random() % 255; break;             // overlapping
        default: distance = 1 + random() % reach, length = 2 + random() % 30; break;
      }
      distance = std::min(distance, reach);
      const unsigned room =
          static_cast<unsigned>(std::min<uint64_t>(total - produced - (out - window.window.start()), 256));
      length = std::max(1u, std::min(length, room));
      lha::copyMatch(out, distance, length);
      window.copied(out, distance, length);
      for (unsigned i = 0; i < length; ++i) {
        plain.use(out[i]);
        expected += static_cast<char>(out[i]);
      }
      out += length;
    }
    produced += static_cast<uint64_t>(out - window.window.start());
    window.flush(out);
    out = window.window.out;
  }
  ASSERT_EQ(sink.bytes.size(), expected.size());
  EXPECT_EQ(firstDifference(std::string(sink.bytes.begin(), sink.bytes.end()), expected), expected.size());
}

}  // namespace
