// e and x: unpack members into a target folder.
//
// "e" without -x1 puts every file straight into the target folder under its
// own name; "e -x1" and "x" restore the stored paths.
//
// An extraction is a job of four passes (ExtractJob below). plan() reads the
// headers only: it makes the folders and lists the files and links to write.
// writeFiles() decodes the files, on two threads when there is enough to
// share: each thread has its own reader of the archive and takes the next
// run of files in archive order (those of one folder, within bounds), so
// both read forward and seldom write into one folder at the same time. placeLinks() decides which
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
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>

#include "archive/archive_reader.h"
#include "base/index_by_key.h"
#include "base/string_arena.h"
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

constexpr uint32_t kNone = UINT32_MAX;

// One file to write, as the first pass found it. An archive of a million
// members makes a million of these, so each is 24 bytes: the member's
// attributes come again from its header when it is decoded, its path is kept
// once, in the job's arena, and the flags share a word with the header's
// place (no archive file reaches 2^56 bytes).
struct FileJob {
  static constexpr uint64_t kOffsetLimit = uint64_t{1} << 56;
  uint64_t headerOffset : 56 = 0;
  uint64_t flags : 8 = 0;
  uint64_t size = 0;           // as the header claims
  const char* path = nullptr;  // as shown ("a/b/c"); the stored path follows it when it differs

  enum : uint8_t {
    kStoredApart = 1,  // the stored path differs from the shown one and follows it
    kNewFolder = 2,    // its folder was made by this extraction
    kDone = 4,         // decoded, kept or failed: not left out by a cancel
    kWritten = 8,
    kSuperseded = 16,  // written, then written over by a later member
  };
  bool has(uint8_t flag) const { return (flags & flag) != 0; }

  std::string_view shown() const { return path; }
  const char* stored() const { return has(kStoredApart) ? path + std::strlen(path) + 1 : path; }
};

// A line that goes with a file job (and then with the members planned after
// it, up to the next file).
struct JobLine {
  uint32_t job;
  Line line;
};

struct LinkJob {
  std::vector<std::string> path;
  std::string target;
  uint32_t filesBefore = 0;  // the file jobs planned before it
};

Message overwritten(const std::string& shownPath) {
  return {"同じ名前のメンバーを後のもので上書きしました", shownPath, ""};
}

std::vector<std::string> componentsOf(std::string_view shown) {
  std::vector<std::string> components;
  for (size_t from = 0;;) {
    const size_t slash = shown.find('/', from);
    components.emplace_back(shown.substr(from, slash == std::string_view::npos ? slash : slash - from));
    if (slash == std::string_view::npos) return components;
    from = slash + 1;
  }
}

std::string_view folderOf(std::string_view shown) {
  const size_t slash = shown.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : shown.substr(0, slash);
}

// Files to decode are handed out in runs of consecutive jobs that end where
// the folder changes: two threads that write into one folder wait for each
// other on its lock in the kernel, and a run that follows the thread's last
// one keeps its reader where it stands.
constexpr size_t kRunAtLeast = 64;
constexpr size_t kRunAtMost = 4096;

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
    forEachChosenHeader(
        command_.archive, command_.headers, filter, command_.namesText, report_, command_.switches.nameEncoding,
        progress_,
        [&](const lha::Member& member) {
          planMember(member);
          return true;
        },
        command_.switches.salvage);
  }

  void planMember(const lha::Member& member) {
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
          links_.push_back(LinkJob{std::move(split.components), member.linkTarget, jobCount()});
          break;
        case lha::MemberKind::File: {
          const bool newFolder = tree_->makeParents(split.components);
          addJob(member, ExtractTree::shown(split.components), newFolder);
          break;
        }
      }
    } catch (const lha::Error& e) {
      linesNow().push_back(Line::of(e));
    }
  }

  uint32_t jobCount() const { return static_cast<uint32_t>(jobs_.size()); }

  void addJob(const lha::Member& member, const std::string& shown, bool newFolder) {
    if (jobs_.size() >= kNone || member.headerOffset >= FileJob::kOffsetLimit)
      throw lha::Error(lha::ErrorKind::Unsupported, "too many members").withMember(member.path);
    FileJob job;
    job.headerOffset = member.headerOffset;
    job.size = member.originalSize;
    job.path = names_.add(shown);
    if (member.path != shown) {
      names_.add(member.path);
      job.flags |= FileJob::kStoredApart;
    }
    if (newFolder) job.flags |= FileJob::kNewFolder;
    jobs_.push_back(job);
    bytes_ = lha::Progress::addSaturating(bytes_, member.originalSize);
  }

  // The lines of the member being planned: those before the first file stand
  // apart, the others go with the file before them.
  struct LinesNow {
    ExtractJob& job;
    void push_back(Line line) {
      if (job.jobs_.empty())
        job.before_.push_back(std::move(line));
      else
        job.planLines_.push_back({job.jobCount() - 1, std::move(line)});
    }
  };
  LinesNow linesNow() { return {*this}; }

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

  // Links each job to the last earlier one that writes the same file
  // (previous_, kept only when there is any such pair); true when there is.
  bool linkSameFiles() {
    const auto pathOf = [this](uint32_t i) { return jobs_[i].shown(); };
    lha::IndexByKey<decltype(pathOf)> lastJob(pathOf, jobs_.size());
    for (uint32_t i = 0; i < jobCount(); ++i) {
      uint32_t& last = lastJob.slot(i);
      if (last == i) continue;
      if (previous_.empty()) previous_.assign(jobs_.size(), kNone);
      previous_[i] = last;
      last = i;
    }
    return !previous_.empty();
  }

  uint32_t previous(uint32_t job) const { return previous_.empty() ? kNone : previous_[job]; }

  // The second pass: the files. Jobs that write one file must run in archive
  // order, so such an archive stays on one thread.
  void writeFiles() {
    const bool clash = linkSameFiles();
    const unsigned threads = (clash || jobs_.size() < 2 || bytes_ < kParallelBytes)
                                 ? 1
                                 : std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
    refuseWhatDoesNotFit();
    progress_.addTotal(bytes_);
    lha::ThreadGroup helpers;
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.start([&] { decodeFiles(); });
    } catch (const lha::Error&) {
      stopHanding_ = true;  // the helpers started stop after the run they write
      throw;
    }
    decodeFiles();
    helpers.join();
    // Members left out after a cancel: the files written so far stay.
    if (std::any_of(jobs_.begin(), jobs_.end(), [](const FileJob& job) { return !job.has(FileJob::kDone); }))
      progress_.check();
  }

  // The next run of jobs to decode: [begin, end), empty when none is left.
  std::pair<size_t, size_t> takeRun() {
    const std::lock_guard<std::mutex> guard(handing_);
    const size_t begin = stopHanding_ ? jobs_.size() : nextJob_;
    size_t end = begin;
    while (end < jobs_.size() && end - begin < kRunAtMost &&
           (end - begin < kRunAtLeast || folderOf(jobs_[end].shown()) == folderOf(jobs_[end - 1].shown())))
      ++end;
    nextJob_ = end;
    return {begin, end};
  }

  // Decodes the runs of jobs it takes, below a tree of its own. One reader,
  // moved forward header by header to each job's member; reopened at a run
  // that does not follow its last one, and after damage.
  // What one decoding thread holds.
  struct Decoder {
    std::unique_ptr<ExtractTree> tree;
    std::unique_ptr<lha::ArchiveReader> reader;
    lha::Member member;
    std::vector<JobLine> lines;
  };

  void decodeFiles() {
    Decoder decoder;
    size_t following = kNone;  // the job after the last one decoded here
    for (auto [i, end] = takeRun(); i < end && !progress_.cancelled(); std::tie(i, end) = takeRun()) {
      if (i != following) decoder.reader.reset();
      for (; i < end && !progress_.cancelled(); ++i) decodeFile(static_cast<uint32_t>(i), decoder);
      following = i;
    }
    const std::lock_guard<std::mutex> guard(handing_);
    decodeLines_.insert(decodeLines_.end(), std::make_move_iterator(decoder.lines.begin()),
                        std::make_move_iterator(decoder.lines.end()));
  }

  void decodeFile(uint32_t index, Decoder& decoder) {
    std::unique_ptr<ExtractTree>& tree = decoder.tree;
    std::unique_ptr<lha::ArchiveReader>& reader = decoder.reader;
    lha::Member& member = decoder.member;
    std::vector<JobLine>& lines = decoder.lines;
    FileJob& job = jobs_[index];
    const uint64_t headerOffset = job.headerOffset;
    const char* stored = job.stored();
    progress_.setMember(stored);
    uint8_t flags = FileJob::kDone;
    try {
      if (!tree) tree = std::make_unique<ExtractTree>(target_.fd(), self_);
      bool opened = !reader;  // at this job's header
      if (opened) reader = std::make_unique<lha::ArchiveReader>(command_.archive, headerOffset);
      do {
        try {
          if (!reader->next(member)) throw lha::Error(lha::ErrorKind::Truncated, "archive ended").withMember(stored);
        } catch (const lha::Error& e) {
          if (e.kind() != lha::ErrorKind::EmptyName) {
            // Damage between the last job and this one, which -s1 passed
            // over in the first pass: start afresh at this job's header.
            if (opened) throw;
            reader = std::make_unique<lha::ArchiveReader>(command_.archive, headerOffset);
            opened = true;
          }
          member.headerOffset = 0;  // told by the first pass; go on to the next
        }
      } while (member.headerOffset < headerOffset);
      const bool replace = earlierWritten(index);
      const bool overwrite = replace || command_.switches.overwriteNewer;
      const std::string shown(job.shown());
      const auto outcome = tree->writeFile(componentsOf(shown), attributesOf(member), overwrite,
                                           job.has(FileJob::kNewFolder), [&](lha::Sink& file) {
                                             lha::CountingSink sink(file, progress_);
                                             reader->extract(sink);
                                           });
      if (outcome == ExtractTree::WriteOutcome::KeptNewer) {
        lines.push_back({index, {kKeptNewer, {"新しいファイルを残しました", shown, ""}}});
      } else {
        flags |= FileJob::kWritten;
        if (replace) {
          supersedeEarlier(index);
          lines.push_back({index, {kOverwritten, overwritten(shown)}});
        }
      }
    } catch (const lha::Error& e) {
      lines.push_back({index, Line::of(e)});
      // The reader goes on after a member it could not decode or check and
      // after a failure on the side of the file being written; after damage
      // or a read error it starts afresh at the next job's header.
      const lha::ErrorKind kind = e.kind();
      if (kind == lha::ErrorKind::Corrupt || kind == lha::ErrorKind::Truncated || kind == lha::ErrorKind::Read ||
          kind == lha::ErrorKind::Internal)
        reader.reset();
    } catch (const std::bad_alloc&) {
      lines.push_back({index, {kInternal, {"メモリが足りません", stored, ""}}});
    }
    job.flags |= flags;
  }

  // True when an earlier job that writes the same file was written (then on
  // the same thread, before this one).
  bool earlierWritten(uint32_t job) const {
    for (uint32_t p = previous(job); p != kNone; p = previous(p))
      if (jobs_[p].has(FileJob::kWritten)) return true;
    return false;
  }

  // The job was written over the files of earlier jobs: those no longer count.
  void supersedeEarlier(uint32_t job) {
    for (uint32_t p = previous(job); p != kNone; p = previous(p))
      if (jobs_[p].has(FileJob::kWritten)) jobs_[p].flags |= FileJob::kSuperseded;
  }

  // The links: a link loses to a later link or to a file that a later member
  // wrote, and replaces a file that an earlier member wrote.
  void placeLinks() {
    if (links_.empty()) return;
    std::map<std::string, uint32_t, std::less<>> lastWritten;  // the last file job written, by shown path
    std::map<std::string, size_t> lastLink;                    // by shown path
    for (size_t l = 0; l < links_.size(); ++l) {
      const std::string shownPath = ExtractTree::shown(links_[l].path);
      lastLink[shownPath] = l;
      lastWritten.emplace(shownPath, kNone);
    }
    for (uint32_t i = 0; i < jobCount(); ++i) {
      if (!jobs_[i].has(FileJob::kWritten)) continue;
      const auto file = lastWritten.find(jobs_[i].shown());
      if (file != lastWritten.end()) file->second = i;
    }
    for (size_t l = 0; l < links_.size(); ++l) {
      const LinkJob& link = links_[l];
      const std::string shownPath = ExtractTree::shown(link.path);
      const uint32_t file = lastWritten[shownPath];
      const bool fileLater = file != kNone && file >= link.filesBefore;
      const bool lost = fileLater || lastLink[shownPath] > l;
      // Either the link or the file it replaces is lost.
      if (lost || file != kNone) linkLines_.push_back({kOverwritten, overwritten(shownPath)});
      if (!lost) tree_->addSymlink(link.path, link.target);
    }
  }

  // The last pass: the links made and the folders finished, and every line
  // told in archive order under the summary.
  Outcome report() {
    uint64_t files = 0, bytes = 0, damaged = 0, unknownMethod = 0;
    const auto tell = [&](const Line& line) {
      if (line.code == kOk)
        report_.note(line.message);
      else
        report_.fail(line.code, line.message);
      if (damagesMember(line.code)) ++damaged;
      if (line.code == kUnknownMethod) ++unknownMethod;
    };
    for (const Line& line : before_) tell(line);
    // The lines of each job: those of the members planned after it, then
    // what its decoding found.
    std::stable_sort(decodeLines_.begin(), decodeLines_.end(),
                     [](const JobLine& a, const JobLine& b) { return a.job < b.job; });
    auto planned = planLines_.begin();
    auto decoded = decodeLines_.begin();
    for (uint32_t i = 0; i < jobCount(); ++i) {
      const FileJob& job = jobs_[i];
      if (job.has(FileJob::kWritten) && !job.has(FileJob::kSuperseded)) {
        ++files;
        bytes += job.size;
      }
      for (; planned != planLines_.end() && planned->job == i; ++planned) tell(planned->line);
      for (; decoded != decodeLines_.end() && decoded->job == i; ++decoded) tell(decoded->line);
    }
    for (const Line& line : linkLines_) tell(line);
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
  lha::StringArena names_;  // the jobs' paths
  std::deque<FileJob> jobs_;
  std::vector<uint32_t> previous_;  // by job: the last earlier job that writes the same file; kNone
  std::vector<LinkJob> links_;
  std::vector<Line> before_;        // lines of members that come before the first file
  std::vector<JobLine> planLines_;  // in job order
  std::vector<JobLine> decodeLines_;
  std::vector<Line> linkLines_;
  std::mutex handing_;  // the runs handed out, and decodeLines_
  size_t nextJob_ = 0;
  std::atomic<bool> stopHanding_{false};
  uint64_t folders_ = 0, bytes_ = 0;
};

}  // namespace

Outcome runExtract(const ResolvedCommand& command, lha::Progress& progress) {
  return ExtractJob(command, progress).run();
}

}  // namespace unlha
