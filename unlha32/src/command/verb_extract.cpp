// e and x: unpack members into a target folder.
//
// "e" without -x1 puts every file straight into the target folder under its
// own name; "e -x1" and "x" restore the stored paths.
//
// An extraction is a job of four passes (ExtractJob below). plan() reads the
// headers only: it makes the folders and lists the files and links to write.
// writeFiles() decodes the files, on two threads when there is enough to
// share: each thread has its own reader of the archive and takes the next
// file in archive order, so both read forward. placeLinks() decides which
// links stand, and report() makes them, finishes the folders and tells what
// became of each member, in archive order. A failing member is reported and
// the others go on.
//
// Everything is written below one descriptor of the target folder, opened
// once by plan().
//
// Names are used exactly as stored. When members would write one file twice
// (two members of one name, flat "e" of two files with one base name, a link
// and a file of one name), the later member wins, as in tar, and each member
// lost that way is named with UNLHA_E_OVERWRITTEN. Such an archive is decoded
// on one thread, in archive order.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <new>
#include <thread>

#include "archive/archive_reader.h"
#include "base/thread_group.h"
#include "command/chosen_members.h"
#include "command/display_text.h"
#include "command/messages.h"
#include "command/operands.h"
#include "command/verbs.h"
#include "fs/extract_tree.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

// Below this much data a second thread costs more than it saves.
constexpr uint64_t kParallelBytes = 1 << 20;
constexpr unsigned kMaxThreads = 2;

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

class ExtractJob {
 public:
  ExtractJob(const ResolvedCommand& command, lha::Progress& progress)
      : command_(command),
        progress_(progress),
        paths_(command.verb == Verb::ExtractWithPaths || command.switches.paths),
        self_(FileIdentity::ofPath(command.archive)) {}

  Outcome run() {
    plan();
    writeFiles();
    placeLinks();
    return report();
  }

 private:
  // The first pass, over the headers: the target folder opened (created when
  // missing), the folders made, the files and links listed.
  void plan() {
    target_ = ExtractTree::openTarget(command_.target);
    tree_ = std::make_unique<ExtractTree>(target_.fd(), self_);
    const MemberFilter filter(command_.names, command_.switches.exactNames);
    uint64_t ordinal = 0;
    forEachChosenHeader(
        command_.archive, command_.headers, filter, command_.namesText, report_, command_.switches.nameEncoding,
        progress_,
        [&](const lha::Member& member) {
          planMember(member, ++ordinal);
          return true;
        },
        command_.switches.salvage);
  }

  void planMember(const lha::Member& member, uint64_t ordinal) {
    try {
      MemberPath split = splitMemberPath(member.path);
      if (split.madeRelative) linesNow().push_back({kOk, {"絶対パスを相対パスにしました", member.path, ""}});
      if (!paths_) split.components.erase(split.components.begin(), split.components.end() - 1);
      switch (member.kind) {
        case lha::MemberKind::Directory:
          if (paths_) {
            tree_->makeDirectory(split.components, attributesOf(member));
            ++folders_;
          }
          break;
        case lha::MemberKind::Symlink:
          links_.push_back(LinkJob{std::move(split.components), member.linkTarget, ordinal});
          break;
        case lha::MemberKind::File:
          tree_->makeParents(split.components);
          jobs_.push_back(FileJob{member, std::move(split.components), ordinal, kNone, {}, false});
          bytes_ = lha::Progress::addSaturating(bytes_, member.originalSize);
          break;
      }
    } catch (const lha::Error& e) {
      linesNow().push_back(Line::of(e));
    }
  }

  // The lines of the member being planned: those before the first file stand
  // apart, the others go with the file before them.
  std::vector<Line>& linesNow() { return jobs_.empty() ? before_ : jobs_.back().lines; }

  // The headers tell each file's size, and the decoder never writes more:
  // what cannot fit on the target's file system is refused before the first
  // byte, not after the disk has filled up.
  void refuseWhatDoesNotFit() {
    const std::optional<uint64_t> available = availableBytes(target_.fd());
    if (!available || bytes_ <= *available) return;
    throw CommandError(kWriteError,
                       {"ディスクの空きが足りません", command_.target,
                        "必要 " + groupedNumber(bytes_) + "、空き " + groupedNumber(*available) + " バイト"});
  }

  // The second pass: the files. Jobs that write one file must run in archive
  // order, so such an archive stays on one thread.
  void writeFiles() {
    std::map<std::string, size_t> lastJob;  // by shown path
    bool clash = false;
    for (size_t i = 0; i < jobs_.size(); ++i) {
      const auto [at, fresh] = lastJob.try_emplace(ExtractTree::shown(jobs_[i].path), i);
      if (!fresh) {
        jobs_[i].previous = at->second;
        at->second = i;
        clash = true;
      }
    }
    const unsigned threads = (clash || jobs_.size() < 2 || bytes_ < kParallelBytes)
                                 ? 1
                                 : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    refuseWhatDoesNotFit();
    progress_.addTotal(bytes_);
    std::atomic<size_t> next{0};
    lha::ThreadGroup helpers;
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.start([&] { decodeFiles(next); });
    } catch (const lha::Error&) {
      next = jobs_.size();  // the helpers started stop after the file they write
      throw;
    }
    decodeFiles(next);
    helpers.join();
    // Members left out after a cancel: the files written so far stay.
    if (std::any_of(jobs_.begin(), jobs_.end(), [](const FileJob& job) { return !job.written && job.lines.empty(); }))
      progress_.check();
  }

  // Decodes the jobs it takes from `next`, below a tree of its own. One
  // reader, moved forward header by header to each job's member; reopened
  // after damage.
  void decodeFiles(std::atomic<size_t>& next) {
    std::unique_ptr<ExtractTree> tree;
    std::unique_ptr<lha::ArchiveReader> reader;
    for (size_t i = next++; i < jobs_.size() && !progress_.cancelled(); i = next++) {
      FileJob& job = jobs_[i];
      progress_.setMember(job.member.path);
      try {
        if (!tree) tree = std::make_unique<ExtractTree>(target_.fd(), self_);
        lha::Member member;
        bool opened = !reader;  // at this job's header
        if (opened) reader = std::make_unique<lha::ArchiveReader>(command_.archive, job.member.headerOffset);
        do {
          try {
            if (!reader->next(member))
              throw lha::Error(lha::ErrorKind::Truncated, "archive ended").withMember(job.member.path);
          } catch (const lha::Error& e) {
            if (e.kind() != lha::ErrorKind::EmptyName) {
              // Damage between the last job and this one, which -s1 passed
              // over in the first pass: start afresh at this job's header.
              if (opened) throw;
              reader = std::make_unique<lha::ArchiveReader>(command_.archive, job.member.headerOffset);
              opened = true;
            }
            member.headerOffset = 0;  // told by the first pass; go on to the next
          }
        } while (member.headerOffset < job.member.headerOffset);
        const bool replace = earlierWritten(jobs_, job);
        const bool overwrite = replace || command_.switches.overwriteNewer;
        const auto outcome = tree->writeFile(job.path, attributesOf(member), overwrite, [&](lha::Sink& file) {
          lha::CountingSink sink(file, progress_);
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

  // The links: a link loses to a later link or to a file that a later member
  // wrote, and replaces a file that an earlier member wrote.
  void placeLinks() {
    for (const FileJob& job : jobs_)
      if (job.written) lastWritten_[ExtractTree::shown(job.path)] = job.ordinal;
    std::map<std::string, uint64_t> lastLink;  // ordinals by shown path
    for (const LinkJob& link : links_) lastLink[ExtractTree::shown(link.path)] = link.ordinal;
    for (const LinkJob& link : links_) {
      const std::string shownPath = ExtractTree::shown(link.path);
      const auto file = lastWritten_.find(shownPath);
      const bool fileLater = file != lastWritten_.end() && file->second > link.ordinal;
      const bool lost = fileLater || lastLink[shownPath] > link.ordinal;
      // Either the link or the file it replaces is lost.
      if (lost || file != lastWritten_.end()) linkLines_.push_back({kOverwritten, overwritten(link.path)});
      if (!lost) tree_->addSymlink(link.path, link.target);
    }
  }

  // The last pass: the links made and the folders finished, and every line
  // told in archive order under the summary.
  Outcome report() {
    uint64_t files = 0, bytes = 0, damaged = 0, unknownMethod = 0;
    const auto tell = [&](const std::vector<Line>& lines) {
      for (const Line& line : lines) {
        if (line.code == kOk)
          report_.note(line.message);
        else
          report_.fail(line.code, line.message);
        if (damagesMember(line.code)) ++damaged;
        if (line.code == kUnknownMethod) ++unknownMethod;
      }
    };
    tell(before_);
    for (const FileJob& job : jobs_) {
      if (job.written && lastWritten_[ExtractTree::shown(job.path)] == job.ordinal) {
        ++files;
        bytes += job.member.originalSize;
      }
      tell(job.lines);
    }
    tell(linkLines_);
    tree_->finish([&](const lha::Error& e) { report_.fail(e); });

    std::string summary =
        std::to_string(files) + " 個のファイルを解凍しました（" + groupedNumber(bytes) + " バイト）。";
    if (report_.failed()) summary += memberTotals(files, damaged, unknownMethod);
    if (folders_ > 0) summary += "\nフォルダ " + std::to_string(folders_) + " 個";
    return {report_.result(), report_.render(summary)};
  }

  const ResolvedCommand& command_;
  lha::Progress& progress_;
  const bool paths_;         // stored paths restored (x, e -x1); else every file in the target folder
  const FileIdentity self_;  // the archive, never written over
  lha::FileHandle target_;
  std::unique_ptr<ExtractTree> tree_;  // the first and last passes' tree
  Report report_;
  std::vector<FileJob> jobs_;
  std::vector<LinkJob> links_;
  std::vector<Line> before_;  // lines of members that come before the first file
  std::vector<Line> linkLines_;
  std::map<std::string, uint64_t> lastWritten_;  // ordinals of the files written, by shown path
  uint64_t folders_ = 0, bytes_ = 0;
};

}  // namespace

Outcome runExtract(const ResolvedCommand& command, lha::Progress& progress) {
  return ExtractJob(command, progress).run();
}

}  // namespace unlha
