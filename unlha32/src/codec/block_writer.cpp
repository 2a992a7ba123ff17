// The static-Huffman block writer.
//
// A block carries three code tables before its codes:
//   T  the "temporary" code, in which the literal/length code lengths are
//      written (NT symbols: 0..2 stand for runs of zero lengths, k >= 3 for
//      the length k - 2);
//   C  the literal/length code (NC symbols), its lengths in T's code;
//   P  the position code (NP symbols), its lengths written directly.
// T and P lengths share one form: 3 bits, where 7 goes on in unary (each 1
// adds one, a 0 ends it).
//
// A code with a single symbol cannot be complete. The format has a form for
// it (a count of 0, then the symbol; its codes take no bits), but not every
// decoder reads it for the T and C tables (libarchive's fails), so there a
// lone symbol gets an unused partner and both codes are 1 bit long; that
// only happens in tiny blocks. The P table keeps the count-0 form, which
// every decoder reads.
//
// What a block costs is counted from its tables without writing them (the
// codes are only assigned when it is written).
#include "codec/block_writer.h"

#include <algorithm>

#include "codec/huffman_builder.h"

namespace lha {

namespace {

using lh::kMaxCodeLength;
using TItem = BlockCode::TItem;

// Counts what would be written.
struct BitCounter {
  unsigned bits = 0;
  void put(uint32_t, unsigned count) { bits += count; }
};

// The index of the only used symbol (or 0 when none is used).
unsigned firstUsed(const uint32_t* freq, unsigned n) {
  for (unsigned s = 0; s < n; ++s)
    if (freq[s] != 0) return s;
  return 0;
}

// Code lengths for a T or C table: a lone symbol is paired with a second one.
void buildPairedLengths(const uint32_t* freq, unsigned n, uint8_t* lengths) {
  if (buildCodeLengths(freq, n, kMaxCodeLength, lengths) >= 2) return;
  const unsigned lone = firstUsed(freq, n);
  lengths[lone] = 1;
  lengths[lone == 0 ? 1 : 0] = 1;
}

unsigned trimmedCount(const uint8_t* lengths, unsigned n) {
  while (n > 0 && lengths[n - 1] == 0) --n;
  return n;
}

// A T or P table. `special` is the number of lengths after which a 2-bit
// count of zero lengths follows (the T table has one; 0 = none).
template <class Out>
void writeSmallTable(const uint8_t* lengths, unsigned n, unsigned countBits, unsigned special, Out& out) {
  n = trimmedCount(lengths, n);
  out.put(n, countBits);
  for (unsigned i = 0; i < n; ++i) {
    const unsigned len = lengths[i];
    if (len <= 6) {
      out.put(len, 3);
    } else {
      // "111", then len - 7 ones, then a zero: len - 3 bits, all ones but the last.
      out.put((1u << (len - 3)) - 2, len - 3);
    }
    if (i + 1 == special) {
      unsigned zeros = 0;
      while (zeros < 3 && i + 1 + zeros < n && lengths[i + 1 + zeros] == 0) ++zeros;
      out.put(zeros, 2);
      i += zeros;
    }
  }
}

unsigned smallTableBits(const uint8_t* lengths, unsigned n, unsigned countBits, unsigned special) {
  BitCounter counter;
  writeSmallTable(lengths, n, countBits, special, counter);
  return counter.bits;
}

// The literal/length lengths turned into T symbols, the fixed way. Zero
// runs: 1 or 2 as that many 0 symbols, 3..18 as symbol 1 with 4 bits, 19 as
// a 0 symbol and an 18 run, 20 and more as symbol 2 with CBIT bits.
unsigned lengthsToTItems(const uint8_t* lengths, unsigned n, TItem* items) {
  unsigned count = 0;
  auto emit = [&](unsigned symbol, unsigned extra) {
    items[count++] = TItem{static_cast<uint8_t>(symbol), static_cast<uint16_t>(extra)};
  };
  for (unsigned i = 0; i < n;) {
    if (lengths[i] != 0) {
      emit(lengths[i] + 2u, 0);
      ++i;
      continue;
    }
    unsigned run = 1;
    while (i + run < n && lengths[i + run] == 0) ++run;
    i += run;
    if (run <= 2) {
      for (unsigned k = 0; k < run; ++k) emit(0, 0);
    } else if (run <= 18) {
      emit(1, run - 3);
    } else if (run == 19) {
      emit(0, 0);
      emit(1, 15);
    } else {
      emit(2, run - 20);
    }
  }
  return count;
}

// The same with the cheapest split of each zero run for the T symbol costs
// `cost` (bits of symbols 0, 1 and 2 with their extra bits): a shortest path
// over the run's length, whose steps are one zero (symbol 0), 3..18 zeros
// (symbol 1) or 20 and more (symbol 2).
unsigned lengthsToCheapestTItems(const uint8_t* lengths, unsigned n, const unsigned cost[3], TItem* items) {
  unsigned count = 0;
  // best[k]: cheapest bits for k zeros; step[k]: the last piece's length.
  unsigned best[lh::kNC + 1];
  uint16_t step[lh::kNC + 1];
  unsigned prefixMin[lh::kNC + 1];  // index of the cheapest best[] up to k
  best[0] = 0;
  prefixMin[0] = 0;
  unsigned filled = 0;  // best[] is valid up to here
  for (unsigned i = 0; i < n;) {
    if (lengths[i] != 0) {
      items[count++] = TItem{static_cast<uint8_t>(lengths[i] + 2u), 0};
      ++i;
      continue;
    }
    unsigned run = 1;
    while (i + run < n && lengths[i + run] == 0) ++run;
    i += run;
    for (unsigned k = filled + 1; k <= run; ++k) {
      best[k] = best[k - 1] + cost[0];
      step[k] = 1;
      for (unsigned j = 3; j <= 18 && j <= k; ++j)
        if (best[k - j] + cost[1] < best[k]) {
          best[k] = best[k - j] + cost[1];
          step[k] = static_cast<uint16_t>(j);
        }
      if (k >= 20 && best[prefixMin[k - 20]] + cost[2] < best[k]) {
        best[k] = best[prefixMin[k - 20]] + cost[2];
        step[k] = static_cast<uint16_t>(k - prefixMin[k - 20]);
      }
      prefixMin[k] = best[k] < best[prefixMin[k - 1]] ? k : prefixMin[k - 1];
    }
    filled = std::max(filled, run);
    const unsigned first = count;
    for (unsigned k = run; k > 0; k -= step[k]) {
      const unsigned j = step[k];
      if (j == 1)
        items[count++] = TItem{0, 0};
      else if (j <= 18)
        items[count++] = TItem{1, static_cast<uint16_t>(j - 3)};
      else
        items[count++] = TItem{2, static_cast<uint16_t>(j - 20)};
    }
    std::reverse(items + first, items + count);
  }
  return count;
}

// Bits of the T table and of the C table written in it.
unsigned cTableBits(const TItem* items, unsigned count, const uint8_t* tLen) {
  unsigned bits = smallTableBits(tLen, lh::kNT, lh::kTBit, lh::kTSpecial) + lh::kCBit;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned s = items[i].symbol;
    bits += tLen[s] + (s == 1 ? 4 : s == 2 ? lh::kCBit : 0);
  }
  return bits;
}

void tLengthsOf(const TItem* items, unsigned count, uint8_t* tLen) {
  uint32_t tFreq[lh::kNT] = {};
  for (unsigned i = 0; i < count; ++i) ++tFreq[items[i].symbol];
  buildPairedLengths(tFreq, lh::kNT, tLen);
}

}  // namespace

BlockCode::BlockCode(const lh::PositionTable& table, const uint32_t* symbolFreq, const uint32_t* positionFreq,
                     bool tightTables)
    : table_(table) {
  buildPairedLengths(symbolFreq, lh::kNC, cLen_);
  pUsed_ = buildCodeLengths(positionFreq, table.np, kMaxCodeLength, pLen_);
  pOnly_ = firstUsed(positionFreq, table.np);

  cCount_ = trimmedCount(cLen_, lh::kNC);
  itemCount_ = lengthsToTItems(cLen_, cCount_, items_);
  tLengthsOf(items_, itemCount_, tLen_);
  if (tightTables) {
    // Each split of the zero runs changes the T code, which changes the
    // cheapest split: a few rounds, keeping the best.
    unsigned bestBits = cTableBits(items_, itemCount_, tLen_);
    TItem items[lh::kNC];
    uint8_t tLen[lh::kNT];
    std::copy(tLen_, tLen_ + lh::kNT, tLen);
    for (unsigned round = 0; round < 4; ++round) {
      // A T symbol not used yet is priced as a long code.
      unsigned cost[3];
      for (unsigned s = 0; s < 3; ++s) cost[s] = (tLen[s] != 0 ? tLen[s] : 6u) + (s == 1 ? 4 : s == 2 ? lh::kCBit : 0);
      const unsigned count = lengthsToCheapestTItems(cLen_, cCount_, cost, items);
      tLengthsOf(items, count, tLen);
      const unsigned bits = cTableBits(items, count, tLen);
      if (bits >= bestBits) break;
      bestBits = bits;
      itemCount_ = count;
      std::copy(items, items + count, items_);
      std::copy(tLen, tLen + lh::kNT, tLen_);
    }
  }
  // What writeHeader() writes.
  headerBits_ = 16 + cTableBits(items_, itemCount_, tLen_) +
                (pUsed_ <= 1 ? 2 * table.pbit : smallTableBits(pLen_, table.np, table.pbit, 0));
  bits_ = headerBits_;
  for (unsigned s = 0; s < lh::kNC; ++s) bits_ += uint64_t{symbolFreq[s]} * cLen_[s];
  for (unsigned p = 0; p < table.np; ++p) bits_ += uint64_t{positionFreq[p]} * (pLen_[p] + lh::positionExtraBits(p));
}

void BlockCode::writeHeader(unsigned count, const uint16_t* tCode, BitWriter& out) const {
  out.put(count, 16);
  writeSmallTable(tLen_, lh::kNT, lh::kTBit, lh::kTSpecial, out);
  out.put(cCount_, lh::kCBit);
  for (unsigned i = 0; i < itemCount_; ++i) {
    const TItem& item = items_[i];
    out.put(tCode[item.symbol], tLen_[item.symbol]);
    if (item.symbol == 1)
      out.put(item.extra, 4);
    else if (item.symbol == 2)
      out.put(item.extra, lh::kCBit);
  }
  if (pUsed_ <= 1) {
    out.put(0, table_.pbit);
    out.put(pOnly_, table_.pbit);
  } else {
    writeSmallTable(pLen_, table_.np, table_.pbit, 0, out);
  }
}

void BlockCode::write(const LzCode* codes, unsigned count, BitWriter& out) const {
  // Worst case per code: 16 bits of symbol, 16 of position, 16 extra; the
  // tables stay well below 16 Kibit.
  out.reserveBits(static_cast<uint64_t>(count) * 48 + 16384);
  uint16_t cCode[lh::kNC], pCode[lh::kMaxNP], tCode[lh::kNT];
  assignCanonicalCodes(cLen_, lh::kNC, cCode);
  assignCanonicalCodes(pLen_, table_.np, pCode);
  assignCanonicalCodes(tLen_, lh::kNT, tCode);
  writeHeader(count, tCode, out);
  for (unsigned i = 0; i < count; ++i) {
    const LzCode code = codes[i];
    const unsigned symbol = codeSymbol(code);
    if (symbol < lh::kNumLiterals) {
      out.put(cCode[symbol], cLen_[symbol]);
      continue;
    }
    const uint32_t d = codeDistanceValue(code);
    const unsigned p = lh::positionSymbol(d);
    // Symbol and position codes are at most 16 bits each: one put.
    out.put(static_cast<uint32_t>(cCode[symbol]) << pLen_[p] | pCode[p], cLen_[symbol] + pLen_[p]);
    if (p > 1) out.put(d & ((1u << (p - 1)) - 1), p - 1);
  }
}

void writeBlock(const lh::PositionTable& table, const LzCode* codes, unsigned count, BitWriter& out) {
  uint32_t symbolFreq[lh::kNC] = {};
  uint32_t positionFreq[lh::kMaxNP] = {};
  for (unsigned i = 0; i < count; ++i) {
    const unsigned symbol = codeSymbol(codes[i]);
    ++symbolFreq[symbol];
    if (symbol >= lh::kNumLiterals) ++positionFreq[lh::positionSymbol(codeDistanceValue(codes[i]))];
  }
  writeBlock(table, codes, count, symbolFreq, positionFreq, out);
}

void writeBlock(const lh::PositionTable& table, const LzCode* codes, unsigned count, const uint32_t* symbolFreq,
                const uint32_t* positionFreq, BitWriter& out) {
  BlockCode(table, symbolFreq, positionFreq).write(codes, count, out);
}

}  // namespace lha
