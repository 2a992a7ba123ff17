// Archives with each compression method at each header level, holding
// Japanese names (stored in code page 932), names that code page 932 cannot
// hold (stored in UTF-8) and a folder tree, are listed and extracted by the
// independent tools.
//
// lhasa and 7zz take a stored name's bytes as they stand, so a code page 932
// name lands on disk in those bytes. bsdtar converts names: at levels 1 and 2
// it reads the UTF-16 names that our headers carry beside the legacy ones;
// at level 0 it is told that the names are code page 932 (hdrcharset=CP932)
// for the Japanese archive, and reads the UTF-8 names as they are. Listings are checked for the names
// where a tool shows them faithfully: lhasa prints every byte above 0x7F as
// "?", and 7zz a code page 932 name as U+FFFD marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "format/names.h"
#include "unlha/oracles.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Oracle;

struct Entry {
  std::string path;     // UTF-8, "/" separated
  std::string content;  // empty path ending: a folder
  bool folder = false;
};

std::string prose(size_t size, unsigned seed) {
  std::string s;
  unsigned x = seed;
  while (s.size() < size) {
    x = x * 1103515245u + 12345u;
    s += "圧縮 line " + std::to_string((x >> 16) % 211) + ((x & 0x100) ? " text\n" : " of the archive ");
  }
  s.resize(size);
  return s;
}

std::vector<Entry> japaneseEntries() {
  return {{"日本語フォルダ", "", true},
          {"日本語フォルダ/説明書.txt", prose(90000, 1)},
          {"日本語フォルダ/サブ", "", true},
          {"日本語フォルダ/サブ/データ１.csv", prose(30000, 2)},
          {"ｶﾀｶﾅ.txt", prose(5000, 3)}};
}

std::vector<Entry> utf8Entries() {
  return {{"한글", "", true},
          {"한글/파일 😀.txt", prose(70000, 4)},
          {"Ünïcödé ĉ.txt", prose(20000, 5)},
          {"mixed 日本 ß.txt", prose(3000, 6)},
          // A folder that code page 932 cannot hold over a file that it can:
          // the whole path is stored in one encoding.
          {"dir ü", "", true},
          {"dir ü/α.txt", prose(100, 7)}};
}

void writeArchive(const fs::path& path, const std::vector<Entry>& entries, const std::string& method, int level) {
  lha::ArchiveWriter writer(path.string(), {method, level});
  for (const Entry& e : entries) {
    lha::Member m;
    m.path = e.path;
    m.mtime = 1700000000;
    m.unixMode = e.folder ? 0755 : 0644;
    if (e.folder) {
      writer.addDirectory(m);
    } else {
      m.originalSize = e.content.size();
      lha::MemorySource source(e.content);
      writer.addFile(m, source);
    }
  }
  writer.finish();
}

// The path an oracle gives the entry on disk and in its listing.
std::string nameAsExtracted(Oracle oracle, const std::string& utf8) {
  return oracle == Oracle::Bsdtar ? utf8 : lha::nameFromUtf8(utf8);
}

void expectOraclesRead(const std::vector<Entry>& entries, bool cp932Names) {
  for (const std::string method : {"-lh5-", "-lh6-", "-lh7-"}) {
    for (int level : {0, 1, 2}) {
      testsupport::ScratchDir dir;
      const fs::path archive = dir / "names.lzh";
      writeArchive(archive, entries, method, level);
      {
        // Every file went out compressed, with this method.
        lha::ArchiveReader reader(archive.string());
        lha::Member m;
        while (reader.next(m))
          if (m.kind == lha::MemberKind::File) {
            EXPECT_EQ(m.method, method) << m.path;
          }
      }
      for (Oracle oracle : testsupport::kAllOracles) {
        if (!testsupport::haveOracle(oracle)) continue;
        SCOPED_TRACE(std::string(testsupport::oracleName(oracle)) + " " + method + " level " + std::to_string(level));
        std::vector<std::string> options;
        if (oracle == Oracle::Bsdtar && cp932Names && level == 0) options = {"--options", "hdrcharset=CP932"};

        const testsupport::ToolRun listed = testsupport::oracleList(oracle, archive, options);
        EXPECT_EQ(listed.status, 0) << listed.err;
        const bool showsNames = oracle == Oracle::Bsdtar || (oracle == Oracle::SevenZip && !cp932Names);
        for (const Entry& e : showsNames ? entries : std::vector<Entry>{}) {
          const std::string stored = nameAsExtracted(oracle, e.path);
          const std::string last = stored.substr(stored.rfind('/') + 1);
          EXPECT_NE(listed.out.find(last), std::string::npos) << e.path << "\n" << listed.out;
        }

        const fs::path out = dir / testsupport::oracleName(oracle);
        fs::create_directory(out);
        const testsupport::ToolRun extracted = testsupport::oracleExtract(oracle, archive, out, options);
        EXPECT_EQ(extracted.status, 0) << extracted.out << extracted.err;
        for (const Entry& e : entries) {
          const fs::path p = out / nameAsExtracted(oracle, e.path);
          if (e.folder) {
            EXPECT_TRUE(fs::is_directory(p)) << e.path;
          } else {
            ASSERT_TRUE(fs::exists(p)) << e.path << "\n" << extracted.out << extracted.err;
            EXPECT_TRUE(testsupport::readFile(p) == e.content) << e.path;
          }
        }
      }
    }
  }
}

TEST(InteropNames, JapaneseNamesInCodePage932) {
  for (const Entry& e : japaneseEntries()) {
    const std::string stored = lha::nameFromUtf8(e.path);
    ASSERT_NE(stored, e.path) << "not stored in code page 932: " << e.path;
    // lhasa and 7zz cut a name at a 0x5C byte even where it is the second
    // byte of a character (as in 表 or ソ), so such names do not come out
    // whole in those tools, whoever wrote the archive.
    ASSERT_EQ(stored.find('\\'), std::string::npos) << e.path;
  }
  expectOraclesRead(japaneseEntries(), true);
}

TEST(InteropNames, NamesCodePage932CannotHoldInUtf8) {
  for (const Entry& e : utf8Entries())
    if (!e.folder) {
      ASSERT_EQ(lha::nameFromUtf8(e.path), e.path) << "not stored in UTF-8: " << e.path;
    }
  expectOraclesRead(utf8Entries(), false);
}

}  // namespace
