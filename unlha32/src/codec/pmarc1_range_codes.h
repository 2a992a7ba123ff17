// The 32 prefix codes that -pm1- streams choose from (5 bits at the start)
// for the ranges of their literals' list indices. Each row gives the code
// word of the ranges 0..5 as its bits in reading order; "" means the range
// has no word in that code. Row 17 holds two words each for ranges 3 and 4
// (kRow17SecondWords) and none for 0, 1 and 5, as the tool's own table does;
// row 31 sends no bits at all, every literal being of range 0.
#pragma once

namespace lha::pm1 {

inline constexpr unsigned kRangeCodes = 32;
inline constexpr unsigned kRanges = 6;
inline constexpr unsigned kLongestWord = 5;

// List indices of the ranges: base and extra bits.
inline constexpr unsigned kRangeBase[kRanges] = {0, 16, 32, 64, 128, 192};
inline constexpr unsigned kRangeBits[kRanges] = {4, 4, 5, 6, 6, 6};

inline constexpr const char* kRangeWords[kRangeCodes][kRanges] = {
    {"0000", "0001", "001", "01", "10", "11"},
    {"000", "001", "010", "10", "11", "011"},
    {"000", "001", "01", "10", "110", "111"},
    {"00", "010", "011", "10", "110", "111"},
    {"00", "010", "10", "011", "110", "111"},
    {"00", "010", "10", "11", "0110", "0111"},
    {"00", "01", "100", "101", "110", "111"},
    {"00", "01", "100", "11", "1010", "1011"},
    {"00", "01", "10", "110", "1110", "1111"},
    {"0", "1000", "101", "110", "111", "1001"},
    {"0", "1000", "101", "11", "10010", "10011"},
    {"0", "1000", "1001", "101", "110", "111"},
    {"0", "100", "1010", "110", "111", "1011"},
    {"0", "100", "101", "110", "1110", "1111"},
    {"0", "100", "11", "1010", "10110", "10111"},
    {"0", "10", "1100", "1101", "1110", "1111"},
    {"0", "10", "110", "1110", "11110", "11111"},
    {"", "", "01", "000", "001", ""},
    {"00", "010", "10", "11", "011", ""},
    {"00", "01", "10", "110", "111", ""},
    {"0", "1000", "101", "11", "1001", ""},
    {"0", "100", "101", "110", "111", ""},
    {"0", "100", "11", "1010", "1011", ""},
    {"0", "10", "110", "1110", "1111", ""},
    {"000", "001", "01", "1", "", ""},
    {"00", "010", "1", "011", "", ""},
    {"00", "01", "10", "11", "", ""},
    {"0", "100", "11", "101", "", ""},
    {"0", "10", "110", "111", "", ""},
    {"0", "10", "11", "", "", ""},
    {"0", "1", "", "", "", ""},
    {"", "", "", "", "", ""},
};

// Row 17's second words for ranges 3 and 4.
inline constexpr unsigned kDoubledRow = 17;
inline constexpr const char* kRow17SecondWords[2] = {"10", "11"};
inline constexpr unsigned kNoBitsRow = 31;

}  // namespace lha::pm1
