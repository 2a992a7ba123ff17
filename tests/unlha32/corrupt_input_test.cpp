// Truncated and bit-flipped archives of every method and header level: the
// reader ends with an lha::Error (or, where the damage happens to be
// harmless, reads on), never anything else. Run under the sanitizers this also
// shows there is no read outside the input and no runaway allocation.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "base/error.h"
#include "format/crc16.h"
#include "format/header.h"
#include "unlha/pmarc1_encoder.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"

namespace {

const std::filesystem::path kCorpus = PEXRA_CORPUS_DIR;

// An archive file in memory (memfd), named by a /proc path: rewriting it
// thousands of times costs no disk work.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("archive", 0)) {}
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::filesystem::path& set(const std::string& bytes) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("memfd write failed");
    return path_;
  }

 private:
  int fd_;
  std::filesystem::path path_ = "/proc/self/fd/" + std::to_string(fd_);
};

enum class Outcome { Read, LhaError };

// Lists and extracts everything; lha::Error is the one allowed failure, and
// anything else escapes to fail the test.
Outcome readEverything(const std::filesystem::path& file) {
  try {
    lha::ArchiveReader reader(file.string());
    lha::Member m;
    while (reader.next(m)) {
      lha::NullSink sink;
      try {
        reader.extract(sink);
      } catch (const lha::Error& e) {
        if (e.kind() != lha::ErrorKind::UnknownMethod) throw;
      }
    }
    return Outcome::Read;
  } catch (const lha::Error& e) {
    EXPECT_NE(std::string(e.what()), "");
    return Outcome::LhaError;
  }
}

// Where members end: a file cut exactly there is a shorter, sound archive.
std::set<size_t> memberEnds(const std::filesystem::path& file) {
  std::set<size_t> ends{0};
  lha::ArchiveReader reader(file.string());
  lha::Member m;
  while (reader.next(m)) ends.insert(static_cast<size_t>(m.dataOffset + m.packedSize));
  return ends;
}

std::string sampleText(size_t size) {
  std::string s;
  unsigned x = 12345;
  while (s.size() < size) {
    x = x * 1103515245 + 12345;
    s += "token" + std::to_string((x >> 16) % 50) + ((x >> 8) % 3 ? " " : "\n");
  }
  s.resize(size);
  return s;
}

struct Sample {
  std::string name;
  std::string bytes;
};

std::vector<Sample> makeSamples(const testsupport::ScratchDir& dir);

// Made once per run: writing an archive ends with an fsync, which is slow.
const std::vector<Sample>& samples(const testsupport::ScratchDir&) {
  static const testsupport::ScratchDir dir;
  static const std::vector<Sample> all = makeSamples(dir);
  return all;
}

std::vector<Sample> makeSamples(const testsupport::ScratchDir& dir) {
  std::vector<Sample> out;
  // Small archives of our own, at every level the writer makes.
  for (const char* method : {"-lh5-", "-lh6-", "-lh7-"}) {
    for (int level : {0, 1, 2}) {
      const auto path = dir / ("own" + std::to_string(level) + method + ".lzh");
      lha::ArchiveWriter writer(path.string(), {method, level});
      lha::Member d;
      d.path = "folder";
      writer.addDirectory(d);
      const std::string text = sampleText(3000);
      lha::Member f;
      f.path = "folder/text.txt";
      f.originalSize = text.size();
      lha::MemorySource source(text);
      writer.addFile(f, source);
      lha::Member link;
      link.path = "folder/link";
      link.linkTarget = "text.txt";
      writer.addSymlink(link);
      writer.finish();
      out.push_back({path.filename().string(), testsupport::readFile(path)});
    }
  }
  // Every other method and header form, from the corpus.
  for (const char* name : {"lharc113/lh1.lzh",
                           "larc333/lz5.lzs",
                           "larc333/lz4.lzs",
                           "larc333/initial.lzs",
                           "lha_unix114i/h0_lh5.lzh",
                           "lha_unix114i/h1_lh6.lzh",
                           "lha_unix114i/h2_lh7.lzh",
                           "lha_unix114i/h1_symlink2.lzh",
                           "explzh_723/h2_subdir.lzh",
                           "explzh_723/h1_lh7.lzh",
                           "morphos_lha_2717/h1_metadata.lzh",
                           "morphos_lha_2717/h2_lh1.lzh",
                           "lha255e/subdir.lzh",
                           "pmarc2/pm2.pma",
                           "pmarc2/comment.pma",
                           "pmarc2/sfx.com",
                           "lhark04d/lh7.lzh",
                           "maclha_224/l1_lh5.lzh",
                           "lha_osk_201/h2_lh5.lzh",
                           "lha_unix114i_ac/a0.lzh",
                           "lha_unix114i_ac/a1.lzh",
                           "lh2_222/easubdir.lzh"}) {
    if (std::filesystem::exists(kCorpus / name)) out.push_back({name, testsupport::readFile(kCorpus / name)});
  }
  // -pm1-, which no corpus archive holds.
  const std::string text = sampleText(3000);
  out.push_back(
      {"pm1.pma", testsupport::rawPackedArchive("-pm1-", "TEXT.TXT", testsupport::encodePmarc1(text, 7), text)});
  return out;
}

// Every cut; under the sanitizers every cut in the first 600 bytes, where
// the headers are, and about 300 beyond.
std::vector<size_t> cuts(size_t size) {
  std::vector<size_t> c;
#ifdef PEXRA_SANITIZED
  const size_t step = size > 900 ? (size - 600) / 300 : 1;
#else
  const size_t step = 1;
#endif
  for (size_t n = 0; n < size; n += n < 600 ? 1 : step) c.push_back(n);
  return c;
}

TEST(CorruptInput, EveryTruncationIsAnError) {
  testsupport::ScratchDir dir;
  for (const Sample& s : samples(dir)) {
    SCOPED_TRACE(s.name);
    const auto whole = dir / "whole.lzh";
    testsupport::writeFile(whole, s.bytes);
    ASSERT_EQ(readEverything(whole), Outcome::Read);
    const std::set<size_t> ends = memberEnds(whole);
    MemoryFile cut;
    for (size_t n : cuts(s.bytes.size())) {
      const Outcome o = readEverything(cut.set(s.bytes.substr(0, n)));
      // Past the last member there is only the end marker and maybe
      // padding: cutting them off leaves a sound archive.
      if (!ends.count(n) && n < *ends.rbegin()) {
        EXPECT_EQ(o, Outcome::LhaError) << "cut at " << n;
      }
    }
  }
}

TEST(CorruptInput, BitFlipsGiveAnErrorOrHarmlessData) {
  testsupport::ScratchDir dir;
  std::mt19937 random(20240601);
  const int flips = 400;
  int errors = 0, total = 0;
  for (const Sample& s : samples(dir)) {
    SCOPED_TRACE(s.name);
    MemoryFile file;
    for (int i = 0; i < flips; ++i) {
      std::string bytes = s.bytes;
      // Half of the flips land in the first 64 bytes, where header fields are.
      const size_t range = i % 2 ? bytes.size() : std::min<size_t>(64, bytes.size());
      const size_t at = random() % range;
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
      errors += readEverything(file.set(bytes)) == Outcome::LhaError;
      ++total;
    }
  }
  // Most damage is noticed: CRCs of data and headers, checksums, table checks.
  EXPECT_GT(errors, total / 2);
}

TEST(CorruptInput, SizeFieldsCannotDriveAllocationsOrLongRuns) {
  testsupport::ScratchDir dir;
  const auto path = dir / "a.lzh";
  {
    lha::ArchiveWriter writer(path.string(), {"-lh5-", 2});
    const std::string text = sampleText(5000);
    lha::Member f;
    f.path = "t.txt";
    f.originalSize = text.size();
    lha::MemorySource source(text);
    writer.addFile(f, source);
    writer.finish();
  }
  const std::string good = testsupport::readFile(path);
  struct Patch {
    size_t at;
    std::string bytes;
  } patches[] = {
      {0, std::string("\xFF\xFF")},           // header size 65535
      {11, std::string("\xFF\xFF\xFF\xFF")},  // original size 4 GiB
      {7, std::string("\xFF\xFF\xFF\x7F")},   // packed size past the end of the file
      {24, std::string("\xFF\xFF")},          // first extended header's size
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.at);
    std::string bytes = good;
    bytes.replace(p.at, p.bytes.size(), p.bytes);
    // With the header CRC made to match, only the bounds stand in the way.
    const size_t total = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
    if (total <= bytes.size()) {
      bytes[27] = bytes[28] = 0;
      const uint16_t crc = lha::crc16(reinterpret_cast<const uint8_t*>(bytes.data()), total);
      bytes[27] = static_cast<char>(crc & 0xFF);
      bytes[28] = static_cast<char>(crc >> 8);
    }
    testsupport::writeFile(path, bytes);
    EXPECT_EQ(readEverything(path), Outcome::LhaError);
  }
}

// The reader's own size check catches a file cut inside a member's data, so
// here the packed data is cut and the header made to match: the decoders
// themselves meet the early end. They answer with an error, or, when only
// padding bits were cut off, with the right data.
TEST(CorruptInput, PackedDataCutWithAMatchingHeader) {
  testsupport::ScratchDir dir;
  for (const Sample& s : samples(dir)) {
    SCOPED_TRACE(s.name);
    const auto whole = dir / "whole.lzh";
    testsupport::writeFile(whole, s.bytes);
    lha::ArchiveReader reader(whole.string());
    MemoryFile memory;
    lha::Member m;
    while (reader.next(m)) {
      if (m.kind != lha::MemberKind::File || m.packedSize == 0) continue;
      lha::VectorSink packed, original;
      reader.copyPacked(packed);
      reader.extract(original);
      const size_t size = packed.bytes.size();
#ifdef PEXRA_SANITIZED
      const size_t step = size > 400 ? size / 200 : 1;
#else
      const size_t step = size > 4000 ? size / 2000 : 1;
#endif
      for (size_t cut = 0; cut < size; cut += step) {
        lha::Member shorter = m;
        shorter.packedSize = cut;
        const auto header = lha::buildHeader(shorter, 2, false);
        const auto& file =
            memory.set(std::string(header.begin(), header.end()) +
                       std::string(packed.bytes.begin(), packed.bytes.begin() + cut) + std::string(1, '\0'));
        lha::ArchiveReader cutReader(file.string());
        lha::Member c;
        ASSERT_TRUE(cutReader.next(c));
        lha::VectorSink out;
        try {
          cutReader.extract(out);
          EXPECT_TRUE(out.bytes == original.bytes) << m.path << " cut to " << cut;
        } catch (const lha::Error&) {
        }
      }
    }
  }
}

}  // namespace
