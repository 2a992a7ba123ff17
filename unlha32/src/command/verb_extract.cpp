// e and x: unpack members into a target folder.
//
// "e" without -x1 puts every file straight into the target folder under its
// own name; "e -x1" and "x" restore the stored paths.
//
// Extraction runs in two passes. The first reads the headers only: it makes
// the folders, queues the links, and lists the files to write. The second
// decodes the files, on two threads when there is enough to share: each
// thread has its own reader of the archive and takes the next file in archive
// order, so both read forward. A failing member is reported and the others go
// on; the report lists everything in archive order.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <set>
#include <thread>

#include "archive/archive_reader.h"
#include "base/case_fold.h"
#include "base/display_text.h"
#include "command/messages.h"
#include "command/operands.h"
#include "command/verbs.h"
#include "fs/extract_tree.h"
#include "fs/file_io.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

// Below this much data a second thread costs more than it saves.
constexpr uint64_t kParallelBytes = 1 << 20;
constexpr unsigned kMaxThreads = 2;

// Creates the target folder and those above it that are missing.
void makeFolders(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw lha::Error(lha::ErrorKind::Write, ENOTDIR, path);
    return;
  }
  const std::string parent = parentOf(path);
  if (parent != path) makeFolders(parent);
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw lha::Error(lha::ErrorKind::Write, errno, path);
}

FileAttributes attributesOf(const lha::Member& member) {
  FileAttributes attributes;
  attributes.mtime = member.mtime;
  attributes.unixMode = member.unixMode;
  attributes.readOnly = (member.dosAttribute & 0x01) != 0;
  return attributes;
}

// What became of one chosen member, told in archive order at the end.
struct Line {
  Result code = kOk;  // kOk: a note, not a failure
  Message message;

  static Line of(const lha::Error& error) { return {resultOf(error), messageOf(error)}; }
};

struct FileJob {
  lha::Member member;
  std::vector<std::string> path;
  std::vector<Line> lines;
  bool written = false;
};

// Decodes the jobs it takes from `next` into the tree. One reader, moved
// forward header by header to each job's member; reopened after damage.
void decodeFiles(const std::string& archive, const std::string& target, std::vector<FileJob>& jobs,
                 std::atomic<size_t>& next) {
  std::unique_ptr<ExtractTree> tree;
  std::unique_ptr<lha::ArchiveReader> reader;
  for (size_t i = next++; i < jobs.size(); i = next++) {
    FileJob& job = jobs[i];
    try {
      if (!tree) tree = std::make_unique<ExtractTree>(target);
      lha::Member member;
      if (!reader) reader = std::make_unique<lha::ArchiveReader>(archive, job.member.headerOffset);
      do {
        try {
          if (!reader->next(member)) throw lha::Error(lha::ErrorKind::Truncated, "archive ended").withMember(job.member.path);
        } catch (const lha::Error& e) {
          if (e.kind() != lha::ErrorKind::EmptyName) throw;
          member.headerOffset = 0;  // told by the first pass; go on to the next
        }
      } while (member.headerOffset < job.member.headerOffset);
      const auto outcome =
          tree->writeFile(job.path, attributesOf(member), [&](lha::Sink& sink) { reader->extract(sink); });
      if (outcome == ExtractTree::Outcome::KeptNewer)
        job.lines.push_back({kKeptNewer, {"新しいファイルを残しました", ExtractTree::shown(job.path), ""}});
      else
        job.written = true;
    } catch (const lha::Error& e) {
      job.lines.push_back(Line::of(e));
      // The reader goes on after a member it could not decode or check and
      // after a failure on the side of the file being written; after damage
      // or a read error it starts afresh at the next job's header.
      const lha::ErrorKind kind = e.kind();
      if (kind == lha::ErrorKind::Corrupt || kind == lha::ErrorKind::Truncated || kind == lha::ErrorKind::Read ||
          kind == lha::ErrorKind::Internal)
        reader.reset();
    } catch (const std::bad_alloc&) {
      job.lines.push_back({kInternal, {"メモリが足りません", job.member.path, ""}});
    }
  }
}

}  // namespace

Outcome runExtract(const ParsedCommand& command) {
  const bool paths = command.verb == Verb::ExtractWithPaths || command.switches.paths;
  const ArchiveOperand archive = readArchiveOperand(command);

  // The target folder: the words up to the first that ends with "/".
  std::string target = ".";
  size_t patternsFrom = archive.end;
  for (size_t i = archive.end; i < command.words.size(); ++i) {
    const std::string& word = command.words[i].text;
    if (!word.empty() && word.back() == '/') {
      target = joinWords(command, archive.end, i + 1);
      patternsFrom = i + 1;
      break;
    }
  }
  target = resolvePathOrThrow(target).path;
  makeFolders(target.size() > 1 && target.back() == '/' ? target.substr(0, target.size() - 1) : target);

  // First pass: folders, links, and the list of files.
  const MemberFilter filter(memberPatterns(command, patternsFrom, archive.path));
  ExtractTree tree(target);
  Report report;
  std::vector<FileJob> jobs;
  std::vector<Line> before;  // lines of members that come before the first file
  uint64_t folders = 0, bytes = 0;
  const auto linesNow = [&]() -> std::vector<Line>& { return jobs.empty() ? before : jobs.back().lines; };
  forEachChosenMember(archive.path, filter, joinWords(command, patternsFrom, command.words.size()), report,
                      [&](lha::ArchiveReader&, const lha::Member& member) {
                        try {
                          MemberPath split = splitMemberPath(member.path);
                          if (split.madeRelative)
                            linesNow().push_back({kOk, {"絶対パスを相対パスにしました", member.path, ""}});
                          if (!paths) split.components.erase(split.components.begin(), split.components.end() - 1);
                          switch (member.kind) {
                            case lha::MemberKind::Directory:
                              if (paths) {
                                tree.makeDirectory(split.components, attributesOf(member));
                                ++folders;
                              }
                              break;
                            case lha::MemberKind::Symlink:
                              tree.addSymlink(split.components, member.linkTarget);
                              break;
                            case lha::MemberKind::File:
                              tree.makeParents(split.components);
                              jobs.push_back(FileJob{member, std::move(split.components), {}, false});
                              bytes += member.originalSize;
                              break;
                          }
                        } catch (const lha::Error& e) {
                          linesNow().push_back(Line::of(e));
                        }
                        return true;
                      });

  // Second pass: the files. Two members that land on one name (ignoring case)
  // must be written in archive order, so such an archive stays on one thread.
  std::set<std::string> names;
  bool clash = false;
  for (const FileJob& job : jobs) clash = clash || !names.insert(foldCase(ExtractTree::shown(job.path))).second;
  const unsigned threads = (clash || jobs.size() < 2 || bytes < kParallelBytes)
                               ? 1
                               : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t)
    helpers.emplace_back([&] { decodeFiles(archive.path, target, jobs, next); });
  decodeFiles(archive.path, target, jobs, next);
  for (std::thread& helper : helpers) helper.join();

  uint64_t files = 0;
  bytes = 0;
  const auto tell = [&](const std::vector<Line>& lines) {
    for (const Line& line : lines) {
      if (line.code == kOk)
        report.note(line.message);
      else
        report.fail(line.code, line.message);
    }
  };
  tell(before);
  for (const FileJob& job : jobs) {
    if (job.written) {
      ++files;
      bytes += job.member.originalSize;
    }
    tell(job.lines);
  }
  tree.finish([&](const lha::Error& e) { report.fail(e); });

  std::string summary = std::to_string(files) + " 個のファイルを解凍しました（" + groupedNumber(bytes) + " バイト）。";
  if (folders > 0) summary += "\nフォルダ " + std::to_string(folders) + " 個";
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
