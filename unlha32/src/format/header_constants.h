// The fixed values of member headers: extended-header types, OS IDs, the
// directory separator of stored names, and the attribute and mode bits that
// headers carry. Reader and writer both name them from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha {

// Types of extended headers (levels 1 to 3).
namespace extension {
inline constexpr uint8_t kCommon = 0x00;  // level 2/3: the header's own CRC-16
inline constexpr uint8_t kFileName = 0x01;
inline constexpr uint8_t kDirectory = 0x02;  // folders, each followed by kPathSeparator
inline constexpr uint8_t kComment = 0x3F;
inline constexpr uint8_t kDosAttribute = 0x40;
inline constexpr uint8_t kWindowsTimes = 0x41;    // creation, last write, last access (FILETIME)
inline constexpr uint8_t kSizes64 = 0x42;         // packed, original: 64 bits each
inline constexpr uint8_t kUtf16Name = 0x44;       // the file name in UTF-16LE
inline constexpr uint8_t kUtf16Directory = 0x45;  // folders in UTF-16LE, separated by the unit 0xFFFF
inline constexpr uint8_t kUnixMode = 0x50;
inline constexpr uint8_t kUnixOwner = 0x51;  // gid, uid
inline constexpr uint8_t kUnixGroupName = 0x52;
inline constexpr uint8_t kUnixUserName = 0x53;
inline constexpr uint8_t kUnixTime = 0x54;
inline constexpr uint8_t kAmigaNote = 0x71;  // the Amiga file note (comment), level 2
}  // namespace extension

// The OS ID byte of level 1 to 3 headers (and the mark of a level-0 Unix area).
namespace os {
inline constexpr char kNone = '\0';  // level 0 without an OS area
inline constexpr char kMsDos = 'M';
inline constexpr char kUnix = 'U';
inline constexpr char kOs2 = '2';
inline constexpr char kOs9 = '9';
inline constexpr char kOs9_68k = 'K';
inline constexpr char kAtari = 'a';
inline constexpr char kAmiga = 'A';
inline constexpr char kMacintosh = 'm';
inline constexpr char kLhark = ' ';
}  // namespace os

// Separates folders in a kDirectory extended header.
inline constexpr char kPathSeparator = '\xFF';

// PMarc fills the last CP/M record of an archive with end-of-file bytes.
inline constexpr uint8_t kCpmEndOfFile = 0x1A;
inline constexpr size_t kCpmRecord = 128;

// MS-DOS attribute bits.
inline constexpr uint8_t kDosDirectory = 0x10;
inline constexpr uint8_t kDosArchive = 0x20;

// st_mode file types, as Unix headers store them.
inline constexpr uint16_t kModeTypeMask = 0170000;
inline constexpr uint16_t kModeDirectory = 0040000;
inline constexpr uint16_t kModeFile = 0100000;
inline constexpr uint16_t kModeSymlink = 0120000;

}  // namespace lha
