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
#include "codec/block_writer.h"

#include "codec/huffman_builder.h"

namespace lha {

namespace {

using lh::kMaxCodeLength;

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
void writeSmallTable(const uint8_t* lengths, unsigned n, unsigned countBits, unsigned special, BitWriter& out) {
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

// The literal/length lengths turned into T symbols. Zero runs: 1 or 2 as
// that many 0 symbols, 3..18 as symbol 1 with 4 bits, 19 as a 0 symbol and
// an 18 run, 20 and more as symbol 2 with CBIT bits.
struct TItem {
  uint8_t symbol;
  uint16_t extra;
};

unsigned lengthsToTItems(const uint8_t* lengths, unsigned n, TItem* items, uint32_t* tFreq) {
  unsigned count = 0;
  auto emit = [&](unsigned symbol, unsigned extra) {
    items[count++] = TItem{static_cast<uint8_t>(symbol), static_cast<uint16_t>(extra)};
    ++tFreq[symbol];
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

}  // namespace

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
  uint8_t cLen[lh::kNC];
  uint16_t cCode[lh::kNC];
  uint8_t pLen[lh::kMaxNP];
  uint16_t pCode[lh::kMaxNP];

  buildPairedLengths(symbolFreq, lh::kNC, cLen);
  const unsigned pUsed = buildCodeLengths(positionFreq, table.np, kMaxCodeLength, pLen);
  assignCanonicalCodes(cLen, lh::kNC, cCode);
  assignCanonicalCodes(pLen, table.np, pCode);

  // Worst case per code: 16 bits of symbol, 16 of position, 16 extra; the
  // tables stay well below 16 Kibit.
  out.reserveBits(static_cast<uint64_t>(count) * 48 + 16384);
  out.put(count, 16);

  const unsigned cCount = trimmedCount(cLen, lh::kNC);
  TItem items[lh::kNC];
  uint32_t tFreq[lh::kNT] = {};
  const unsigned itemCount = lengthsToTItems(cLen, cCount, items, tFreq);
  uint8_t tLen[lh::kNT];
  uint16_t tCode[lh::kNT];
  buildPairedLengths(tFreq, lh::kNT, tLen);
  assignCanonicalCodes(tLen, lh::kNT, tCode);
  writeSmallTable(tLen, lh::kNT, lh::kTBit, lh::kTSpecial, out);
  out.put(cCount, lh::kCBit);
  for (unsigned i = 0; i < itemCount; ++i) {
    const TItem& item = items[i];
    out.put(tCode[item.symbol], tLen[item.symbol]);
    if (item.symbol == 1)
      out.put(item.extra, 4);
    else if (item.symbol == 2)
      out.put(item.extra, lh::kCBit);
  }

  if (pUsed <= 1) {
    out.put(0, table.pbit);
    out.put(firstUsed(positionFreq, table.np), table.pbit);
  } else {
    writeSmallTable(pLen, table.np, table.pbit, 0, out);
  }

  for (unsigned i = 0; i < count; ++i) {
    const LzCode code = codes[i];
    const unsigned symbol = codeSymbol(code);
    if (symbol < lh::kNumLiterals) {
      out.put(cCode[symbol], cLen[symbol]);
      continue;
    }
    const uint32_t d = codeDistanceValue(code);
    const unsigned p = lh::positionSymbol(d);
    // Symbol and position codes are at most 16 bits each: one put.
    out.put(static_cast<uint32_t>(cCode[symbol]) << pLen[p] | pCode[p], cLen[symbol] + pLen[p]);
    if (p > 1) out.put(d & ((1u << (p - 1)) - 1), p - 1);
  }
}

}  // namespace lha
