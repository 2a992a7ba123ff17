// Writes the fuzz targets' starting inputs into a folder:
//   archive/  archives our writer makes (every method and header level) and
//             archives built byte by byte that no honest writer makes (names
//             leading out, links, set-id and device modes, odd names);
//   command/  command texts, one per file.
// The archives made by other tools (the shared corpus) are added by the run
// script beside these.
//
//   make_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "base/error.h"
#include "base/stream.h"
#include "command/listing_fields.h"
#include "unlha/pmarc1_encoder.h"
#include "unlha/raw_archive.h"
#include "unlha/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::rawFile;
using testsupport::rawLink;
using testsupport::RawMember;

// Text that the LZ stage finds matches in, and bytes that it mostly does not.
std::string sampleText() {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i * 7 % 13) + ": the quick brown fox 日本語\n";
  return text;
}

// The generator starts from a fixed number and uint32_t wraps by definition, so the bytes are the
// same on each run and platform, and so are the seeds made from them.
std::string sampleBinary() {
  std::string bytes;
  uint32_t x = 12345;
  for (int i = 0; i < 1500; ++i) {
    x = x * 1103515245u + 12345u;
    // In each stretch of 300 bytes the first 150 are the generator's top byte and the next 150
    // count 0 to 7 over and over, so one member holds data that packs badly and data that packs
    // well. Byte 150, for example, is 150 & 7 = 6, followed by 7, 0, 1.
    bytes += static_cast<char>(i % 300 < 150 ? (x >> 24) : (i & 7));
  }
  return bytes;
}

// Fills in what the members of writePacked share. The time is fixed to keep the output repeatable.
// originalSize stays at its default, so a caller whose member has data must set it before addFile.
lha::Member member(const std::string& path, uint16_t mode) {
  lha::Member m;
  m.path = path;
  m.mtime = 1600000000;
  m.unixMode = mode;
  return m;
}

// Writes the same members for whatever method and level it is given, so the archives differ by
// packing and header form and not by content. An lha::Error from the writer passes through to
// main, which reports it.
void writePacked(const fs::path& file, const std::string& method, int level) {
  lha::ArchiveWriter writer(file.string(), {method, level});
  const std::string text = sampleText(), binary = sampleBinary(), empty, shortText = "short";
  lha::Member m = member("readme.txt", 0100644);
  m.originalSize = text.size();
  lha::MemorySource textSource(text);
  writer.addFile(m, textSource);
  m = member("sub/dir/data.bin", 0100600);
  m.originalSize = binary.size();
  lha::MemorySource binarySource(binary);
  writer.addFile(m, binarySource);
  // member() returns a fresh Member, so the size set for data.bin does not carry over to this one,
  // whose source has no bytes.
  m = member("empty", 0100644);
  lha::MemorySource emptySource(empty);
  writer.addFile(m, emptySource);
  // The folder's own entry comes after a file that lies in it. Extraction in archive order
  // therefore meets sub/dir when data.bin has already needed it.
  writer.addDirectory(member("sub/dir", 040755));
  m = member("日本語/名前.txt", 0100644);
  // The byte length of "short"; change both together.
  m.originalSize = 5;
  lha::MemorySource shortSource(shortText);
  writer.addFile(m, shortSource);
  // Level 0 archives go without the link; levels 1 and 2 carry it. Its target is relative to the
  // link's own folder, so sub/link leads to sub/dir/data.bin, a member written above, and stays
  // inside the target folder.
  if (level > 0) {
    m = member("sub/link", 0120777);
    m.kind = lha::MemberKind::Symlink;
    m.linkTarget = "dir/data.bin";
    writer.addSymlink(m);
  }
  // Must come after the last member has been added, as it closes the archive.
  writer.finish();
}

// This helper and the next take the member by value and return the changed copy, so calls can be
// nested inside the list of an archive's members.
RawMember withMode(RawMember m, uint16_t mode) {
  m.mode = mode;
  return m;
}

// Replaces the member's extensions instead of adding to them, so pass all of them in one call, in
// the order wanted. The system letter is set too, even when left out: withExtensions(m, {}, 'A')
// clears the extensions and changes the letter to 'A', while a call without a letter puts back
// 'U'.
RawMember withExtensions(RawMember m, std::vector<std::pair<uint8_t, std::string>> extensions, char osId = 'U') {
  m.extensions = std::move(extensions);
  m.osId = osId;
  return m;
}

// The mode must carry the folder type bits (040000) as well as the permissions: 041777 is a folder
// with the sticky bit, 040000 one with no permissions at all.
RawMember folder(std::string name, uint16_t mode = 040755) {
  RawMember m;
  m.name = std::move(name);
  m.directory = true;
  m.mode = mode;
  return m;
}

// A member name of the command target's own archive that the listing for
// programs cuts (command_fuzz.cpp holds the same).
const std::string kCutName = "ctl" + std::string(2000, '\x01') + ".txt";

void save(const fs::path& file, const std::string& bytes) { testsupport::writeFile(file, bytes); }

// A level-2 archive without its end marker, to be joined to more.
std::string withoutEnd(std::string archive) {
  // The end marker is the single zero byte that closes the archive, so dropping one byte leaves
  // the last member's data at the end. The archive must not be empty, since pop_back on an empty
  // string is undefined.
  archive.pop_back();
  return archive;
}

// The archive of `members` with a zero byte where the second header starts:
// what reads as the end marker, with headers after it.
std::string zeroedAfterFirst(const std::vector<RawMember>& members) {
  std::string archive = testsupport::rawLevel2Archive(members);
  // The offset of the second header is found by building an archive of the first member alone. If
  // that member takes N bytes, the small archive has N + 1 with its end marker, withoutEnd leaves
  // N, and archive[N] is the first byte of the second header, the low byte of its size. This needs
  // at least one member, and a member's bytes must not depend on what follows it.
  archive[withoutEnd(testsupport::rawLevel2Archive({members.front()})).size()] = '\0';
  return archive;
}

// Windows times (extended header 0x41): creation, last write and last access
// at `unixSeconds`, as 100-ns ticks since 1601.
std::pair<uint8_t, std::string> windowsTimes(int64_t unixSeconds) {
  // 11644473600 is the number of seconds from 1601 to 1970. For 1960, -315619200 + 11644473600 =
  // 11328854400 seconds, which makes 113288544000000000 ticks. The sum is taken signed and cast
  // afterwards, so a time before 1970 works as long as it is not before 1601.
  const uint64_t ticks = static_cast<uint64_t>(unixSeconds + 11644473600) * 10000000u;
  std::string one;
  // Lowest byte first, as the format stores its numbers; the cast keeps just the low eight bits of
  // each shift.
  for (int i = 0; i < 8; ++i) one += static_cast<char>(ticks >> (8 * i));
  // The three times are equal and eight bytes each, 24 bytes in all.
  return {0x41, one + one + one};
}

// Each folder adds three bytes ("d0/" to "d9/", then over again) and the file name eight. So 400
// levels give 1,208 bytes and 1,300 give 3,908, which stays below 4,096; raising the count much
// further would cross that.
std::string deepPath(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += "d" + std::to_string(i % 10) + "/";
  return path + "deep.txt";
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 when the archive writer throws lha::Error, and 0
// once the seeds are written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  // Both folders are made before anything is written, since the code below opens files in them by
  // path. Folders that exist already are accepted, so the program can be run again on the same
  // place.
  fs::create_directories(out / "archive");
  fs::create_directories(out / "command");
  try {
    // Four methods at three header levels make twelve archives, named after both: packed-lh5-2.lzh
    // is -lh5- at level 2.
    for (const char* method : {"-lh0-", "-lh5-", "-lh6-", "-lh7-"})
      for (int level = 0; level <= 2; ++level)
        writePacked(out / "archive" / (std::string("packed") + method + std::to_string(level) + ".lzh"), method, level);
  } catch (const lha::Error& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 1;
  }

  // Each pair is a file name without its ending and the archive's bytes. The order of members
  // matters: a link comes before the file whose path runs through it (up, then up/escape.txt), so
  // extraction meets the link on disk. Strings that hold a NUL are given with their length,
  // because a plain literal would stop there. "a\xFF" and "b" are separate literals because a hex
  // escape takes every hex digit that follows, and b is one.
  const std::
      vector<std::pair<std::string, std::string>>
          raw =
              {
                  {"absolute",
                   testsupport::rawLevel0Archive({rawFile("/tmp/abs.txt", "abs"), rawFile("\\dos\\path.txt", "d")})},
                  {"dotdot",
                   testsupport::rawLevel2Archive({rawFile("sub/../../up.txt", "up"), rawFile("./a/./b.txt", "b"),
                                                  rawFile("..", "x"), rawFile("fine.txt", "fine")})},
                  {"links",
                   testsupport::rawLevel2Archive({rawLink("up", "../.."), rawLink("abs", "/etc"), rawLink("here", "."),
                                                  rawLink("loop", "loop"), rawLink("chain", "here/../up"),
                                                  rawFile("up/escape.txt", "x"), rawFile("here/in.txt", "in")})},
                  {"link-then-file", testsupport::rawLevel2Archive({rawLink("d", "/tmp"), rawFile("d/through.txt", "x"),
                                                                    folder("d"), rawFile("d/after.txt", "y")})},
                  {"modes",
                   testsupport::rawLevel2Archive({withMode(rawFile("setuid", "s"), 0104755),
                                                  withMode(rawFile("setgid", "s"), 0102755),
                                                  withMode(rawFile("chardev", ""), 0020644),
                                                  withMode(rawFile("blockdev", ""), 0060644),
                                                  withMode(rawFile("fifo", ""), 0010644),
                                                  withMode(rawFile("socket", ""), 0140644),
                                                  withMode(rawFile("nomode", "n"), 0),
                                                  folder("locked", 040000), rawFile("locked/inside.txt", "i"),
                                                  folder("sticky", 041777)})},
                  {"names",
                   testsupport::
                       rawLevel2Archive({rawFile("", "empty name"), rawFile("ctl\x01\x1b[31m.txt", "c"),
                                         rawFile("bidi\xE2\x80\xAEtxt.exe", "b"), rawFile("\x82\xA0.txt", "sj"),
                                         rawFile("Same.txt", "1"), rawFile("same.TXT", "2"), rawFile("same.TXT", "3"),
                                         rawFile(std::string(300, 'n'), "long"), rawFile("trailing/", "t"),
                                         rawFile("file.txt", "f"), rawFile("file.txt/inner", "g")})},
                  {"level0-names", testsupport::rawLevel0Archive({rawFile("DIR\\FILE.TXT", "dos"),
                                                                  rawFile("a\xFF"
                                                                          "b",
                                                                          "ff"),
                                                                  rawFile("..\\up.txt", "up")})},
                  // UTF-16 names (0x44, 0x45: valid, odd, a lone surrogate, empty),
                  // Amiga file notes (after the NUL, 0x71) and names of other systems.
                  {"utf16-names", testsupport::rawLevel2Archive({withExtensions(rawFile("legacy", "a"), {{0x44, std::string("n\0\xE9\0",
                                                                                                                            4)},
                                                                                                         {0x45, std::string("d\0\xFF\xFF",
                                                                                                                            4)}}),
                                                                 withExtensions(rawFile("odd", "b"), {{0x44, "abc"}}),
                                                                 withExtensions(rawFile("lone", "c"),
                                                                                {{0x44, std::string("\x00\xD8", 2)}}),
                                                                 withExtensions(rawFile("empty", "d"), {{0x44, ""}})})},
                  {"level1-notes",
                   testsupport::rawLevel1Archive({withExtensions(
                                                      rawFile(std::string("n.txt\0note \xE9", 12), "n"), {}, 'A'),
                                                  withExtensions(
                                                      rawFile("\x81\x2E.TXT", "dos"), {{0x44, std::string("x\0", 2)}},
                                                      'M')})},
                  {"level2-notes",
                   testsupport::rawLevel2Archive({withExtensions(rawFile("m.txt", "m"), {{0x71, "note"}}, 'A'),
                                                  withExtensions(rawFile("caf\xE9", "u"), {})})},
                  // A zero byte where the second header starts, and two archives joined:
                  // more headers after what reads as the end.
                  {"zeroed", zeroedAfterFirst(
                                 {rawFile("first.txt", "1"), rawFile("second.txt", "2"), rawFile("third.txt", "3")})},
                  {"joined", withoutEnd(testsupport::rawLevel2Archive({rawFile("one.txt", "1")})) + "\0" +
                                 testsupport::rawLevel2Archive({rawFile("two.txt", "2"), rawFile("three.txt", "3")})},
                  // One name twice: the second copy shadows the first.
                  {
                      "shadowed", testsupport::
                                      rawLevel2Archive({rawFile("config.txt", "old"),
                                                        rawFile("other.txt", "o"), rawFile("config.txt", "new")})},
                  // Paths of 400 and 1,300 folders (the longer near 4,096 bytes, as far
                  // as the checks' walk of the target by whole paths reaches).
                  {"deep",
                   testsupport::rawLevel2Archive({rawFile(deepPath(400), "400"), rawFile(deepPath(1300), "1300")})},
                  // Times of 1960 and 2200, which only the Windows times hold.
                  {"times", testsupport::rawLevel2Archive({withExtensions(
                                                               rawFile("1960.txt", "old"), {windowsTimes(-315619200)}),
                                                           withExtensions(
                                                               rawFile("2200.txt", "new"),
                                                               {windowsTimes(7258118400)})})},
                  // The line and paragraph separators, which the reports escape.
                  {"separators", testsupport::rawLevel2Archive({rawFile("line\xE2\x80\xA8sep.txt", "l"),
                                                                rawFile("para\xE2\x80\xA9sep.txt", "p")})},
                  // Names, a link target and a comment that escapes make four times as
                  // long: the listings cut them.
                  {
                      "escaped-long", testsupport::rawLevel2Archive({rawFile("c" + std::string(5000, '\x01') + ".txt",
                                                                             "c"),
                                                                     rawLink("l" + std::string(1500, '\t'), std::
                                                                                                                string(3000,
                                                                                                                       '\x7F')),
                                                                     withExtensions(
                                                                         rawFile("commented.txt", "m"), {{0x3F, std::string(6000, '\x02')}}),
                                                                     withExtensions(rawFile("lines.txt", "n"), {{0x3F,
                                                                                                                 [] {
                                                                                                                   // A lambda called on the spot, since std::string's
                                                                                                                   // repeating constructor repeats one character and
                                                                                                                   // not three. The comment comes to 3,000 short lines,
                                                                                                                   // 9,000 bytes, so it tests a cut by many line breaks
                                                                                                                   // where the one above tests a single long run.
                                                                                                                   std::string
                                                                                                                       lines;
                                                                                                                   for (
                                                                                                                       int i =
                                                                                                                           0;
                                                                                                                       i <
                                                                                                                       3000;
                                                                                                                       ++i)
                                                                                                                     lines +=
                                                                                                                         "a\r\n";
                                                                                                                   return lines;
                                                                                                                 }()}})})},
                  // -pm1-, which no archive of the shared corpus holds.
                  {"pm1", testsupport::rawPackedArchive("-pm1-", "TEXT.TXT", testsupport::encodePmarc1(sampleText(), 9),
                                                        sampleText())},
              };
  // None of the names in the table begins with "packed", so these files do not replace the ones
  // writePacked made in the same folder.
  for (const auto& [name, bytes] : raw) save(out / "archive" / (name + ".lzh"), bytes);

  // Each text starts at the command letter, with no program name before it. Mind the two levels of
  // escapes: "\\x20" puts a backslash, an x and two digits into the command, while "\x01" puts in
  // the control byte itself. The entry with listedText gives the long name in the form a listing
  // shows it, so that -p1 is tried with a name that was cut.
  const std::vector<std::string> commands = {
      "l a.lzh",
      "t -r2x1 \"my docs/a.lzh\" *.txt",
      "e -x1 /home/u/my docs/a.lzh /home/u/my out/ *.*",
      "x -r2x1lh6 archive out/ dir/*.* \"my file.txt\"",
      "a -lh7- -h1 arc dir/*.*",
      "u -r2x1 arc.lzh a b c",
      "d arc \"my file.txt\" x?.txt",
      "l \"a\"\"b\" c \"\" d",
      "L\tARC.LZH\t日本語*.TXT",
      "t -- -name.lzh -x",
      "e -lh0-h0r0x0 a.lzh dir/sub/ \"a b\"c",
      "x arc.lzh \"unclosed",
      "l -r3 arc",
      "l -lh9 arc",
      "l -",
      "l -neuc-jp arc",
      "x -nCP437x1 arc out/",
      "l -nklingon arc",
      "q arc",
      "\"l\" arc",
      // Patterns of the kinds that once gave a deadly signal: short, odd, many.
      "L *.* ?* \"\" \"*\" . .. / * ?",
      "L -p1 a.txt \"\" \\ \\\\ \\x \\…",
      "L\t*\t\"\"\t\"\"\"\"\t-\t--",
      "l -f1 -p1 \"my file.txt\" dir/b\\x20c.txt",
      "t -p1 config.txt",
      "x -p1 " + unlha::listedText(kCutName),
      "e out/ ctl*",
      "l -f1 *\x01*",
  };
  // Files are numbered by position from command0.txt. Adding a command at the end of the list
  // keeps the names of the others; adding one in the middle shifts those after it.
  for (size_t i = 0; i < commands.size(); ++i)
    save(out / "command" / ("command" + std::to_string(i) + ".txt"), commands[i]);
  return 0;
}
