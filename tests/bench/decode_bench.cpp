// Decoding speed of each method against -lh5- on the same bytes, in memory
// (no file reading or writing is timed):
//
//   decode_bench [-n RUNS] ARCHIVE...     every file member as stored, and
//                                          the same bytes packed as -lh5-
//   decode_bench [-n RUNS] --pm1 FILE...  FILE as -pm1- (the tests' encoder;
//                                          no archive holds -pm1-) and -lh5-
//
// The two decoders run alternately, RUNS times each (default 15); a line per
// member gives the median MB/s of both and their ratio (method ÷ -lh5-,
// above 1 means faster than -lh5-).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/error.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "format/methods.h"
#include "unlha/pmarc1_encoder.h"
#include "unlha/scratch_dir.h"

namespace {

struct Stream {
  std::string name;
  const lha::MethodFacts* method;
  std::string packed;
  uint64_t size;
};

// Seconds for one decode of `s`.
double decodeOnce(const Stream& s) {
  lha::MemorySource in(s.packed);
  lha::NullSink out;
  const auto start = std::chrono::steady_clock::now();
  lha::decodeMember(*s.method, in, s.size, out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out.written != s.size) throw lha::Error(lha::ErrorKind::Corrupt, s.name + ": wrong size");
  return seconds;
}

Stream asLh5(const std::string& name, const std::string& bytes) {
  lha::MemorySource in(bytes);
  lha::VectorSink out;
  lha::encodeLh(13, in, out, UINT64_MAX);
  return {name, lha::findMethod("-lh5-"), std::string(out.bytes.begin(), out.bytes.end()), bytes.size()};
}

std::string decodeAll(const Stream& s) {
  lha::MemorySource in(s.packed);
  lha::VectorSink out;
  lha::decodeMember(*s.method, in, s.size, out);
  return std::string(out.bytes.begin(), out.bytes.end());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void compare(const Stream& s, int runs) {
  const Stream lh5 = asLh5(s.name, decodeAll(s));
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(decodeOnce(s));
    b.push_back(decodeOnce(lh5));
  }
  const double mbA = s.size / median(a) / 1e6, mbB = s.size / median(b) / 1e6;
  std::printf("%-32s %s %10llu bytes  %8.1f MB/s   -lh5- %8.1f MB/s   ratio %.2f\n", s.name.c_str(),
              std::string(s.method->name).c_str(), static_cast<unsigned long long>(s.size), mbA, mbB, mbA / mbB);
}

std::vector<Stream> membersOf(const std::string& archive) {
  std::vector<Stream> out;
  lha::ArchiveReader reader(archive);
  lha::Member m;
  while (reader.next(m)) {
    if (m.kind != lha::MemberKind::File) continue;
    const lha::MethodFacts* method = lha::memberMethod(m.method, m.headerLevel, m.osId);
    if (!method || method->family == lha::MethodFamily::Stored) continue;
    lha::VectorSink packed;
    reader.copyPacked(packed);
    out.push_back({archive.substr(archive.rfind('/') + 1) + ":" + m.path, method,
                   std::string(packed.bytes.begin(), packed.bytes.end()), m.originalSize});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  bool pm1 = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--pm1")
      pm1 = true;
    else
      inputs.push_back(arg);
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: decode_bench [-n RUNS] ARCHIVE... | [-n RUNS] --pm1 FILE...\n");
    return 2;
  }
  try {
    for (const std::string& input : inputs) {
      if (pm1) {
        const std::string bytes = testsupport::readFile(input);
        compare({input.substr(input.rfind('/') + 1), lha::findMethod("-pm1-"), testsupport::encodePmarc1(bytes, 9),
                 bytes.size()},
                runs);
        continue;
      }
      for (const Stream& s : membersOf(input)) compare(s, runs);
    }
  } catch (const lha::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
