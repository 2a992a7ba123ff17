// Unpacking with the engine alone, for the decoding benchmarks
// (unpack_vs_gzip.sh):
//
//   unpack_bench pack METHOD ARCHIVE FILE...  writes an archive of the files
//   unpack_bench x [-j T] ARCHIVE FOLDER      extracts every file member into
//                                             FOLDER (flat, numbered names)
//   unpack_bench t [-j T] ARCHIVE [N]         decodes and checks, writes nothing
//                                             (N times)
//
// -j T extracts with T threads, each with its own reader opened at the
// members' header offsets (the way a caller extracts in parallel).
// x and t print the wall time in seconds, and the bytes produced.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "base/error.h"

namespace {

class FdSource final : public lha::Source {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const ssize_t n = ::read(fd_, data, capacity);
    if (n < 0) throw lha::Error(lha::ErrorKind::Read, "read failed");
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
      if (n <= 0) throw lha::Error(lha::ErrorKind::Write, "write failed");
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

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
    const char* slash = std::strrchr(argv[i], '/');
    lha::Member m;
    m.path = std::to_string(i - 4) + "_" + (slash ? slash + 1 : argv[i]);
    m.originalSize = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
    lseek(fd, 0, SEEK_SET);
    FdSource source(fd);
    writer.addFile(m, source);
    ::close(fd);
  }
  writer.finish();
  return 0;
}

struct Job {
  uint64_t size;
  uint64_t headerOffset;
  int index;
};

// Extracts one member with a reader of its own, opened at its header.
void extractOne(const char* archive, const char* folder, const Job& job) {
  lha::ArchiveReader reader(archive, job.headerOffset);
  lha::Member m;
  reader.next(m);
  if (!folder) {
    lha::NullSink sink;
    reader.extract(sink);
    return;
  }
  const std::string path = std::string(folder) + "/" + std::to_string(job.index);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw lha::Error(lha::ErrorKind::Write, "cannot create " + path);
  FdSink sink(fd);
  reader.extract(sink);
  ::close(fd);
}

int unpack(const char* archive, const char* folder, int threads) {
  const auto start = std::chrono::steady_clock::now();
  // The listing pass reads headers only.
  std::vector<Job> jobs;
  uint64_t produced = 0;
  {
    lha::ArchiveReader reader(archive);
    lha::Member m;
    while (reader.next(m)) {
      if (m.kind != lha::MemberKind::File) continue;
      jobs.push_back({m.originalSize, m.headerOffset, static_cast<int>(jobs.size())});
      produced += m.originalSize;
    }
  }
  // Largest first, each thread taking the next member when it is free.
  if (threads > 1) std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.size > b.size; });
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      for (size_t i; (i = next++) < jobs.size();) extractOne(archive, folder, jobs[i]);
    } catch (const lha::Error& e) {
      std::fprintf(stderr, "%s\n", e.what());
      failed = true;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failed) return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.4f s %llu bytes\n", seconds, static_cast<unsigned long long>(produced));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "pack" && argc >= 4) return pack(argc, argv);
    int threads = 1;
    int first = 2;  // the verb's first operand
    if (argc > 3 && std::string(argv[2]) == "-j") {
      threads = std::max(1, std::atoi(argv[3]));
      first = 4;
    }
    if (verb == "x" && argc == first + 2) return unpack(argv[first], argv[first + 1], threads);
    if (verb == "t" && (argc == first + 1 || argc == first + 2)) {
      // Repeated runs in one process; the fastest is the least disturbed.
      for (int i = argc == first + 2 ? std::atoi(argv[first + 1]) : 1; i > 0; --i)
        if (const int status = unpack(argv[first], nullptr, threads)) return status;
      return 0;
    }
  } catch (const lha::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: unpack_bench pack METHOD ARCHIVE FILE... | x [-j T] ARCHIVE FOLDER | t [-j T] ARCHIVE [N]\n");
  return 2;
}
