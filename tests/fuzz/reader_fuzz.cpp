// libFuzzer target: any bytes as an archive. Lists every member and extracts
// each into a sink that drops the data, once as it stands and once with
// salvage; lha::Error is the one expected outcome of bad input, anything else
// (a crash, a sanitizer report, another exception, a hang) is a finding.
// Salvage must also keep its word: the stretches it passes over and the
// members it reaches follow one another in the file without overlapping, so
// no member's data is read as a header. Building and running: README.md here.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/archive_reader.h"
#include "base/error.h"

constexpr uint64_t kMaxDecodedBytes = 64 << 20;

namespace {

void readAll(const std::string& path, size_t size, bool salvage) {
  uint64_t end = 0;  // where the last member or stretch passed over ended
  const auto follows = [&](uint64_t from, uint64_t to) {
    if (from < end || to < from || to > size) std::abort();
    end = to;
  };
  lha::ReaderOptions options;
  options.salvage = salvage;
  options.skipped = [&](const lha::SkippedRegion& region) {
    if (!salvage || region.to == region.from) std::abort();
    follows(region.from, region.to);
  };
  try {
    lha::ArchiveReader reader(path, options);
    for (;;) {
      lha::Member m;
      try {
        if (!reader.next(m)) break;
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::EmptyName) throw;
        continue;
      }
      if (salvage) follows(m.headerOffset, m.dataOffset + m.packedSize);
      // Decoding a member that claims gigabytes takes long without being wrong.
      if (m.originalSize > kMaxDecodedBytes) continue;
      lha::NullSink sink;
      try {
        reader.extract(sink);
      } catch (const lha::Error& e) {
        // After these the headers still lead on.
        if (e.kind() != lha::ErrorKind::UnknownMethod && e.kind() != lha::ErrorKind::Crc &&
            e.kind() != lha::ErrorKind::Corrupt)
          throw;
      }
    }
  } catch (const lha::Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader opens a path: hand it the bytes through an anonymous file.
  static const int fd = memfd_create("archive", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  readAll(path, size, false);
  readAll(path, size, true);
  return 0;
}
