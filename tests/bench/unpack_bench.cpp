// Unpacking with the engine alone, for the decoding benchmarks
// (unpack_vs_gzip.sh):
//
//   unpack_bench pack METHOD ARCHIVE FILE...  writes an archive of the files
//   unpack_bench x ARCHIVE FOLDER             extracts every file member into
//                                             FOLDER (flat, numbered names)
//   unpack_bench t ARCHIVE [N]                decodes and checks, writes nothing
//                                             (N times)
//
// x and t print the wall time in seconds, and the bytes produced, on standard
// output.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/error.h"

namespace {

class FdSource final : public lha::Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const ssize_t n = ::read(fd_, data, capacity);
    if (n < 0) throw lha::Error(lha::ErrorKind::Io, "read failed");
    return static_cast<size_t>(n);
  }
  void rewind() override { lseek(fd_, 0, SEEK_SET); }

 private:
  int fd_;
};

class FdSink final : public lha::Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n <= 0) throw lha::Error(lha::ErrorKind::Io, "write failed");
      data += n;
      size -= static_cast<size_t>(n);
      bytes += static_cast<size_t>(n);
    }
  }
  uint64_t bytes = 0;

 private:
  int fd_;
};

int pack(int argc, char** argv) {
  lha::WriterOptions options;
  options.method = argv[2];
  lha::ArchiveWriter writer(argv[3], options);
  for (int i = 4; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    if (fd < 0) return std::perror(argv[i]), 2;
    lha::Member m;
    m.path = std::to_string(i - 4) + "_" + std::string(std::strrchr(argv[i], '/') ? std::strrchr(argv[i], '/') + 1 : argv[i]);
    m.originalSize = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
    lseek(fd, 0, SEEK_SET);
    FdSource source(fd);
    writer.addFile(m, source);
    ::close(fd);
  }
  writer.finish();
  return 0;
}

int unpack(const char* archive, const char* folder) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t produced = 0;
  lha::ArchiveReader reader(archive);
  lha::Member m;
  int index = 0;
  while (reader.next(m)) {
    if (m.kind != lha::MemberKind::File) continue;
    if (folder) {
      const std::string path = std::string(folder) + "/" + std::to_string(index++);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return std::perror(path.c_str()), 2;
      FdSink sink(fd);
      reader.extract(sink);
      ::close(fd);
    } else {
      lha::NullSink sink;
      reader.extract(sink);
    }
    produced += m.originalSize;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.4f s %llu bytes\n", seconds, static_cast<unsigned long long>(produced));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "pack" && argc >= 4) return pack(argc, argv);
    if (verb == "x" && argc == 4) return unpack(argv[2], argv[3]);
    if (verb == "t" && (argc == 3 || argc == 4)) {
      // Repeated runs in one process; the fastest is the least disturbed.
      for (int i = argc == 4 ? std::atoi(argv[3]) : 1; i > 0; --i)
        if (const int status = unpack(argv[2], nullptr)) return status;
      return 0;
    }
  } catch (const lha::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: unpack_bench pack METHOD ARCHIVE FILE... | x ARCHIVE FOLDER | t ARCHIVE\n");
  return 2;
}
