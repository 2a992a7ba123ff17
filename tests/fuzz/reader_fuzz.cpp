// libFuzzer target: any bytes as an archive. Lists every member and extracts
// each into a sink that drops the data; lha::Error is the one expected
// outcome of bad input, anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding.
//
//   cmake -S . -B build-fuzz -G Ninja -DPEXRA_BUILD_FUZZ=ON -DPEXRA_BUILD_PROGRAM=OFF -DPEXRA_SANITIZE=ON \
//         -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target reader_fuzz
//   build-fuzz/bin/reader_fuzz -max_len=65536 -timeout=10 SEEDS   (e.g. copies of the corpus archives)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "archive/archive_reader.h"
#include "base/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader opens a path: hand it the bytes through an anonymous file.
  static const int fd = memfd_create("archive", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    lha::ArchiveReader reader(path);
    lha::Member m;
    while (reader.next(m)) {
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
