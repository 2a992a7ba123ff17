// libFuzzer target: any bytes as an archive. Lists every member and extracts
// each into a sink that drops the data; lha::Error is the one expected
// outcome of bad input, anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding. Building and running: README.md here.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "archive/archive_reader.h"
#include "base/error.h"

constexpr uint64_t kMaxDecodedBytes = 64 << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader opens a path: hand it the bytes through an anonymous file.
  static const int fd = memfd_create("archive", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    lha::ArchiveReader reader(path);
    lha::Member m;
    while (reader.next(m)) {
      // Decoding a member that claims gigabytes takes long without being wrong.
      if (m.originalSize > kMaxDecodedBytes) continue;
      lha::NullSink sink;
      try {
        reader.extract(sink);
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::UnknownMethod && e.kind() != lha::ErrorKind::Crc) throw;
      }
    }
  } catch (const lha::Error&) {
  }
  return 0;
}
