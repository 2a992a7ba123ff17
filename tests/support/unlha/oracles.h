// The independent LHA tools that tests check our archives against: Debian's
// lhasa ("lha"), 7-Zip ("7zz") and libarchive's bsdtar. Each is run as a
// separate process; tests skip an oracle that is not installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "unlha/process.h"

namespace testsupport {

enum class Oracle { Lhasa, SevenZip, Bsdtar };
inline constexpr Oracle kAllOracles[] = {Oracle::Lhasa, Oracle::SevenZip, Oracle::Bsdtar};

const char* oracleName(Oracle oracle);  // the program's name: "lha", "7zz", "bsdtar"
bool haveOracle(Oracle oracle);

// Lists the archive; the tool's own format, for looking up names in.
// `options` go between the program and its command (bsdtar: "--options",
// "hdrcharset=CP932"); lhasa takes none.
ToolRun oracleList(Oracle oracle, const std::filesystem::path& archive, const std::vector<std::string>& options = {});
// Extracts every member, with paths, into `dir` (which must exist).
ToolRun oracleExtract(Oracle oracle, const std::filesystem::path& archive, const std::filesystem::path& dir,
                      const std::vector<std::string>& options = {});
// Writes one member's data, named as stored, to standard output.
ToolRun oraclePrint(Oracle oracle, const std::filesystem::path& archive, const std::string& member);

// A one-member archive at header level 0 around an already packed stream,
// for checking the compressor on its own.
std::string level0Archive(const std::string& method, const std::string& name, const std::string& packed,
                          uint32_t originalSize, uint16_t crc);

}  // namespace testsupport
