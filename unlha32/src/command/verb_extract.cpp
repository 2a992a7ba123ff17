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
//
// Names are used exactly as stored. When members would write one file twice
// (two members of one name, flat "e" of two files with one base name, a link
// and a file of one name), the later member wins, as in tar, and each member
// lost that way is named with UNLHA_E_OVERWRITTEN. Such an archive is decoded
// on one thread, in archive order.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <new>
#include <thread>

#include "archive/archive_reader.h"
#include "command/display_text.h"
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

RestoredAttributes attributesOf(const lha::Member& member) {
  RestoredAttributes attributes;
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

constexpr size_t kNone = static_cast<size_t>(-1);

struct FileJob {
  lha::Member member;
  std::vector<std::string> path;
  uint64_t ordinal = 0;     // place among the chosen members
  size_t previous = kNone;  // the last earlier job that writes the same file
  std::vector<Line> lines;
  bool written = false;
};

struct LinkJob {
  std::vector<std::string> path;
  std::string target;
  uint64_t ordinal = 0;
};

Message overwritten(const std::vector<std::string>& path) {
  return {"同じ名前のメンバーを後のもので上書きしました", ExtractTree::shown(path), ""};
}

// True when an earlier job that writes the same file was written (then on
// the same thread, before this one).
bool earlierWritten(const std::vector<FileJob>& jobs, const FileJob& job) {
  for (size_t p = job.previous; p != kNone; p = jobs[p].previous)
    if (jobs[p].written) return true;
  return false;
}

// Decodes the jobs it takes from `next` into the tree. One reader, moved
// forward header by header to each job's member; reopened after damage.
void decodeFiles(const std::string& archive, const FileIdentity& self, const std::string& target,
                 std::vector<FileJob>& jobs, std::atomic<size_t>& next, lha::Progress& progress) {
  std::unique_ptr<ExtractTree> tree;
  std::unique_ptr<lha::ArchiveReader> reader;
  for (size_t i = next++; i < jobs.size() && !progress.cancelled(); i = next++) {
    FileJob& job = jobs[i];
    progress.setMember(job.member.path);
    try {
      if (!tree) tree = std::make_unique<ExtractTree>(target, self);
      lha::Member member;
      if (!reader) reader = std::make_unique<lha::ArchiveReader>(archive, job.member.headerOffset);
      do {
        try {
          if (!reader->next(member))
            throw lha::Error(lha::ErrorKind::Truncated, "archive ended").withMember(job.member.path);
        } catch (const lha::Error& e) {
          if (e.kind() != lha::ErrorKind::EmptyName) throw;
          member.headerOffset = 0;  // told by the first pass; go on to the next
        }
      } while (member.headerOffset < job.member.headerOffset);
      const bool replace = earlierWritten(jobs, job);
      const auto outcome = tree->writeFile(job.path, attributesOf(member), replace, [&](lha::Sink& file) {
        lha::CountingSink sink(file, progress);
        reader->extract(sink);
      });
      if (outcome == ExtractTree::WriteOutcome::KeptNewer) {
        job.lines.push_back({kKeptNewer, {"新しいファイルを残しました", ExtractTree::shown(job.path), ""}});
      } else {
        job.written = true;
        if (replace) job.lines.push_back({kOverwritten, overwritten(job.path)});
      }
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

Outcome runExtract(const ParsedCommand& command, lha::Progress& progress) {
  const bool paths = command.verb == Verb::ExtractWithPaths || command.switches.paths;
  const ArchiveOperand archive = readArchiveOperand(command);
  FileIdentity self;
  struct stat archiveStatus;
  if (stat(archive.path.c_str(), &archiveStatus) == 0) self = FileIdentity::of(archiveStatus);

  // The target folder: the words up to the first that ends with "/". A quoted
  // word is a name by itself: the target only when it comes first.
  std::string target = ".";
  size_t patternsFrom = archive.end;
  for (size_t i = archive.end; i < command.words.size(); ++i) {
    const Word& word = command.words[i];
    if (word.quoted && i > archive.end) break;
    if (!word.text.empty() && word.text.back() == '/') {
      target = joinWords(command, archive.end, i + 1);
      patternsFrom = i + 1;
      break;
    }
    if (word.quoted) break;
  }
  makeFolders(target.size() > 1 && target.back() == '/' ? target.substr(0, target.size() - 1) : target);

  // First pass: folders, and the lists of files and links.
  std::optional<std::vector<lha::Member>> headers;
  const MemberFilter filter(memberPatterns(command, patternsFrom, archive.path, &headers));
  ExtractTree tree(target, self);
  Report report;
  std::vector<FileJob> jobs;
  std::vector<LinkJob> links;
  std::vector<Line> before;  // lines of members that come before the first file
  uint64_t folders = 0, bytes = 0, ordinal = 0;
  const auto linesNow = [&]() -> std::vector<Line>& { return jobs.empty() ? before : jobs.back().lines; };
  forEachChosenHeader(
      archive.path, headers, filter, joinWords(command, patternsFrom, command.words.size()), report,
      [&](const lha::Member& member) {
        progress.check();
        ++ordinal;
        try {
          MemberPath split = splitMemberPath(member.path);
          if (split.madeRelative) linesNow().push_back({kOk, {"絶対パスを相対パスにしました", member.path, ""}});
          if (!paths) split.components.erase(split.components.begin(), split.components.end() - 1);
          switch (member.kind) {
            case lha::MemberKind::Directory:
              if (paths) {
                tree.makeDirectory(split.components, attributesOf(member));
                ++folders;
              }
              break;
            case lha::MemberKind::Symlink:
              links.push_back(LinkJob{std::move(split.components), member.linkTarget, ordinal});
              break;
            case lha::MemberKind::File:
              tree.makeParents(split.components);
              jobs.push_back(FileJob{member, std::move(split.components), ordinal, kNone, {}, false});
              bytes += member.originalSize;
              break;
          }
        } catch (const lha::Error& e) {
          linesNow().push_back(Line::of(e));
        }
        return true;
      },
      command.switches.names);

  // Second pass: the files. Jobs that write one file must run in archive
  // order, so such an archive stays on one thread.
  std::map<std::string, size_t> lastJob;  // by shown path
  bool clash = false;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const auto [at, fresh] = lastJob.try_emplace(ExtractTree::shown(jobs[i].path), i);
    if (!fresh) {
      jobs[i].previous = at->second;
      at->second = i;
      clash = true;
    }
  }
  const unsigned threads = (clash || jobs.size() < 2 || bytes < kParallelBytes)
                               ? 1
                               : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
  progress.addTotal(bytes);
  std::atomic<size_t> next{0};
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t)
    helpers.emplace_back([&] { decodeFiles(archive.path, self, target, jobs, next, progress); });
  decodeFiles(archive.path, self, target, jobs, next, progress);
  for (std::thread& helper : helpers) helper.join();
  // Members left out after a cancel: the files written so far stay.
  if (std::any_of(jobs.begin(), jobs.end(), [](const FileJob& job) { return !job.written && job.lines.empty(); }))
    progress.check();

  // The links: a link loses to a later link or to a file that a later member
  // wrote, and replaces a file that an earlier member wrote.
  std::map<std::string, uint64_t> lastWritten, lastLink;  // ordinals by shown path
  for (const FileJob& job : jobs)
    if (job.written) lastWritten[ExtractTree::shown(job.path)] = job.ordinal;
  for (const LinkJob& link : links) lastLink[ExtractTree::shown(link.path)] = link.ordinal;
  std::vector<Line> linkLines;
  for (const LinkJob& link : links) {
    const std::string shownPath = ExtractTree::shown(link.path);
    const auto file = lastWritten.find(shownPath);
    const bool fileLater = file != lastWritten.end() && file->second > link.ordinal;
    const bool lost = fileLater || lastLink[shownPath] > link.ordinal;
    // Either the link or the file it replaces is lost.
    if (lost || file != lastWritten.end()) linkLines.push_back({kOverwritten, overwritten(link.path)});
    if (!lost) tree.addSymlink(link.path, link.target);
  }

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
    if (job.written && lastWritten[ExtractTree::shown(job.path)] == job.ordinal) {
      ++files;
      bytes += job.member.originalSize;
    }
    tell(job.lines);
  }
  tell(linkLines);
  tree.finish([&](const lha::Error& e) { report.fail(e); });

  std::string summary = std::to_string(files) + " 個のファイルを解凍しました（" + groupedNumber(bytes) + " バイト）。";
  if (folders > 0) summary += "\nフォルダ " + std::to_string(folders) + " 個";
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
