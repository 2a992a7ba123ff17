// Packs files with the engine's compressor alone, without an archive around
// them, and reports sizes and the wall time spent: the engine-level figure
// behind the packing benchmarks (tests/bench/README.md).
//
//   pack_bench -lh5-|-lh6-|-lh7- [-t THREADS] [-b] FILE...   ("-" reads standard input)
//
// -t sets the thread budget (default: the machine's cores), -b the best mode.
//
// Prints one line: files, input bytes, packed bytes (a member that does not
// shrink counts with its own size, as the writer would store it), seconds.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/encoder.h"

namespace {

class FdSource : public lha::Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  size_t read(uint8_t* data, size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(fd_, data, capacity);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) {
        std::perror("read");
        std::exit(2);
      }
    }
  }
  void rewind() override { lseek(fd_, 0, SEEK_SET); }

 private:
  int fd_;
};

class CountingSink : public lha::Sink {
 public:
  void write(const uint8_t*, size_t size) override { bytes += size; }
  uint64_t bytes = 0;
};

int usage() {
  std::fprintf(stderr, "usage: pack_bench -lh5-|-lh6-|-lh7- [-t THREADS] [-b] FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string method = argv[1];
  const int bits = method == "-lh5-" ? 13 : method == "-lh6-" ? 15 : method == "-lh7-" ? 16 : 0;
  if (bits == 0) return usage();
  int first = 2;
  unsigned threads = 0;
  bool best = false;
  for (;;) {
    if (first + 1 < argc && std::strcmp(argv[first], "-t") == 0) {
      threads = static_cast<unsigned>(std::atoi(argv[first + 1]));
      first += 2;
    } else if (first < argc && std::strcmp(argv[first], "-b") == 0) {
      best = true;
      ++first;
    } else {
      break;
    }
  }
  uint64_t input = 0, packed = 0;
  unsigned files = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = first; i < argc; ++i) {
    const bool stdinput = std::strcmp(argv[i], "-") == 0;
    const int fd = stdinput ? 0 : open(argv[i], O_RDONLY);
    if (fd < 0) {
      std::perror(argv[i]);
      return 2;
    }
    const off_t size = stdinput ? -1 : lseek(fd, 0, SEEK_END);
    if (!stdinput) lseek(fd, 0, SEEK_SET);
    FdSource source(fd);
    CountingSink sink;
    const uint64_t giveUpAt = size < 0 ? UINT64_MAX : static_cast<uint64_t>(size);
    const lha::EncodeResult r = lha::encodeLh(bits, source, sink, giveUpAt, threads, best);
    input += r.shrank ? r.originalSize : giveUpAt;
    packed += r.shrank ? r.packedSize : giveUpAt;
    ++files;
    if (!stdinput) close(fd);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%u files, %llu bytes -> %llu bytes, %.3f s\n", files, static_cast<unsigned long long>(input),
              static_cast<unsigned long long>(packed), seconds);
  return 0;
}
