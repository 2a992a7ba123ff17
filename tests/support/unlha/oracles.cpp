/*
 * Turns a request to list, extract or print into the command line of the chosen tool and hands it
 * to runTool. Listing and extracting put the caller's options right after the program name, ahead
 * of the command words; printing takes none. Separately, level0Archive assembles a one-member
 * archive byte by byte from data that is already packed.
 */
#include "unlha/oracles.h"

#include <cstdint>

namespace testsupport {

const char* oracleName(Oracle oracle) {
  switch (oracle) {
    case Oracle::Lhasa: return "lha";
    case Oracle::SevenZip: return "7zz";
    case Oracle::Bsdtar: return "bsdtar";
  }
  return "";
}

bool haveOracle(Oracle oracle) { return haveTool(oracleName(oracle)); }

namespace {

// The tool's command line: the program, `options`, then the command proper.
std::vector<std::string> commandLine(const char* program, const std::vector<std::string>& options,
                                     std::initializer_list<std::string> rest) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), rest.begin(), rest.end());
  return argv;
}

}  // namespace

ToolRun oracleList(Oracle oracle, const std::filesystem::path& archive, const std::vector<std::string>& options) {
  const std::string a = archive.string();
  switch (oracle) {
    case Oracle::Lhasa: return runTool(commandLine("lha", options, {"v", a}));
    case Oracle::SevenZip: return runTool(commandLine("7zz", options, {"l", "-slt", a}));
    case Oracle::Bsdtar: return runTool(commandLine("bsdtar", options, {"-tvf", a}));
  }
  return {};
}

ToolRun oracleExtract(Oracle oracle, const std::filesystem::path& archive, const std::filesystem::path& dir,
                      const std::vector<std::string>& options) {
  // The tool runs inside `dir`, where a relative archive path would no longer resolve.
  const std::string a = std::filesystem::absolute(archive).string();
  switch (oracle) {
    case Oracle::Lhasa: return runTool(commandLine("lha", options, {"xqf", a}), dir);
    case Oracle::SevenZip: return runTool(commandLine("7zz", options, {"x", "-y", "-bd", a}), dir);
    case Oracle::Bsdtar: return runTool(commandLine("bsdtar", options, {"-xf", a}), dir);
  }
  return {};
}

ToolRun oraclePrint(Oracle oracle, const std::filesystem::path& archive, const std::string& member) {
  switch (oracle) {
    case Oracle::Lhasa: return runTool({"lha", "pq", archive.string(), member});
    case Oracle::SevenZip: return runTool({"7zz", "e", "-so", "-bd", archive.string(), member});
    case Oracle::Bsdtar: return runTool({"bsdtar", "-xOf", archive.string(), member});
  }
  return {};
}

std::string level0Archive(const std::string& method, const std::string& name, const std::string& packed,
                          uint32_t originalSize, uint16_t crc) {
  // size, checksum, method, packed size, original size, DOS time, attribute,
  // level, name length, name, CRC-16; then the data and the end mark.
  std::string h(24 + name.size(), '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>(v >> (8 * i));
  };
  // The size byte leaves out itself and the checksum: a 5-byte name makes a 29-byte header and
  // stores 27. Names up to 233 bytes fit.
  h[0] = static_cast<char>(22 + name.size());
  // `method` must be exactly 5 characters, or every later field would shift.
  h.replace(2, 5, method);
  put32(7, static_cast<uint32_t>(packed.size()));
  put32(11, originalSize);
  // The date is the high half, with years counted from 1980 (44 is 2024), and the hour starts at
  // bit 11 of the low half, giving 0x58216000.
  put32(15, (12u << 11) | ((1u | 1u << 5 | 44u << 9) << 16));  // 2024-01-01 12:00
  h[19] = 0x20;
  h[21] = static_cast<char>(name.size());
  h.replace(22, name.size(), name);
  h[22 + name.size()] = static_cast<char>(crc);
  h[23 + name.size()] = static_cast<char>(crc >> 8);
  unsigned sum = 0;
  // Summed last, once every field from offset 2 on is in place; the low byte is kept.
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<uint8_t>(h[i]);
  h[1] = static_cast<char>(sum);
  return h + packed + std::string(1, '\0');
}

}  // namespace testsupport
