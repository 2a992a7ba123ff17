// u and a: pack files into an archive, new or existing.
//
// The whole job is planned before anything is written: the inputs are
// collected, the old archive's headers read, and each old member is either
// copied as it stands or replaced by its file. The new archive is written
// beside the old one and renamed over it only after everything succeeded;
// any failure before that leaves the old archive untouched.
#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "base/thread_group.h"
#include "codec/encoder.h"
#include "command/chosen_members.h"
#include "command/display_text.h"
#include "command/messages.h"
#include "command/operands.h"
#include "command/pack_inputs.h"
#include "command/update_lock.h"
#include "command/verbs.h"
#include "format/dos_time.h"
#include "format/header.h"
#include "fs/atomic_file.h"
#include "fs/file_io.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

// An old member is replaced when its file is newer. Level 0 and 1 headers
// keep MS-DOS times, which have two-second steps: a file one second newer
// than such a time is the same file.
bool fileIsNewer(const PackInput& input, const lha::Member& member) {
  const int64_t slack = member.headerLevel <= 1 ? 1 : 0;
  return input.status().mtime > member.mtime + slack;
}

lha::Member memberFor(const PackInput& input, const InputStatus& st) {
  lha::Member member;
  member.path = input.memberPath();
  member.kind = input.kind();
  member.linkTarget = input.linkTarget();
  member.mtime = st.mtime;
  member.unixMode = static_cast<uint16_t>(st.mode & 0xFFFF);
  member.originalSize = input.kind() == lha::MemberKind::File ? st.size : 0;
  return member;
}

// The inputs in the order they are stored, as indices: in a new archive
// (no old members) simply every input in turn, which is not written out.
class StoreOrder {
 public:
  StoreOrder(const std::vector<long>& replacement, const std::vector<bool>& appended) : count_(appended.size()) {
    const bool identity = std::all_of(replacement.begin(), replacement.end(), [](long r) { return r < 0; }) &&
                          std::all_of(appended.begin(), appended.end(), [](bool a) { return a; });
    if (identity) return;
    for (long r : replacement)
      if (r >= 0) list_.push_back(static_cast<uint32_t>(r));
    for (size_t i = 0; i < appended.size(); ++i)
      if (appended[i]) list_.push_back(static_cast<uint32_t>(i));
    count_ = list_.size();
  }
  size_t size() const { return count_; }
  uint32_t operator[](size_t position) const {
    return list_.empty() ? static_cast<uint32_t>(position) : list_[position];
  }

 private:
  std::vector<uint32_t> list_;  // empty: every input in turn
  size_t count_;
};

// What becomes of an old member: copied as it stands, dropped (an older copy
// of a name that is replaced), or replaced by the input of that index.
constexpr long kCopied = -1;
constexpr long kDropped = -2;

// Before anything is written: every input that the header level cannot
// describe (a name too long for it, 4 GiB or more below level 2) is named,
// and the command refused; a time outside what the level holds is clamped
// and named in the report.
std::optional<Outcome> refuseWhatHeadersCannotHold(const PackInputs& inputs, const std::vector<long>& replacement,
                                                   const std::vector<bool>& appended, int level,
                                                   std::vector<std::string>& notes, const lha::Progress& progress) {
  std::vector<bool> stored = appended;
  for (long r : replacement)
    if (r >= 0) stored[static_cast<size_t>(r)] = true;
  Report report;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!stored[i]) continue;
    progress.check();
    const PackInput& input = inputs[i];
    const lha::Member member = memberFor(input, input.status());
    const bool sizes64 = member.originalSize > 0xFFFFFFFFu;
    if (sizes64 && level < 2) {
      report.fail(kWriteError,
                  {"この形式では格納できません", input.memberPath(), "4 GiB 以上は -h2 でのみ格納できます"});
      continue;
    }
    try {
      lha::buildHeader(member, level, sizes64);
    } catch (const lha::Error& e) {
      if (e.kind() != lha::ErrorKind::Unsupported) throw;
      report.fail(kWriteError, {"この形式では格納できません", input.memberPath(), "名前が長すぎます"});
      continue;
    }
    if (!lha::headerHoldsTime(level, member.mtime))
      notes.push_back(Message{"日時を書庫に収まる範囲に丸めました", input.memberPath(), ""}.text());
  }
  if (!report.failed()) return std::nullopt;
  return Outcome{report.result(), report.render("何も書き込みませんでした。")};
}

// Writes the new archive. Files to compress are packed ahead on several threads
// when there is enough to share: each thread writes the members it takes into
// an archive of its own (an unnamed scratch file beside the new archive), in
// the order it takes them, and the new archive then copies their packed data
// in archive order. Old members that stay are copied from the old archive.
class PackJob {
 public:
  PackJob(std::string archive, const Switches& switches, lha::Progress& progress)
      : archive_(std::move(archive)), switches_(switches), progress_(progress) {
    options_.method = switches_.method;
    options_.headerLevel = switches_.headerLevel;
    options_.best = switches_.best;
    // Asked once per command, not per member: the count comes from a file
    // of the system.
    options_.threads = switches_.threads != 0 ? switches_.threads : lha::machineThreads();
    options_.names = switches_.nameEncoding;
    options_.progress = &progress_;
  }

  // Old members in their order (copied or replaced), then the inputs that
  // were not in the archive.
  void write(const AtomicFile& output, const std::vector<lha::Member>& members, const std::vector<long>& replacement,
             const PackInputs& inputs, const std::vector<bool>& appended) {
    const StoreOrder order(replacement, appended);
    // The bytes to pack, and those of the old members copied as they stand.
    uint64_t total = 0;
    for (size_t k = 0; k < order.size(); ++k)
      if (const uint32_t i = order[k]; inputs[i].kind() == lha::MemberKind::File)
        total = lha::Progress::addSaturating(total, inputs[i].status().size);
    for (size_t i = 0; i < members.size(); ++i)
      if (replacement[i] == kCopied) total = lha::Progress::addSaturating(total, members[i].packedSize);
    progress_.addTotal(total);
    packAhead(output, inputs, order);

    std::unique_ptr<lha::ArchiveWriter> writer;
    try {
      writer = std::make_unique<lha::ArchiveWriter>(output.openForWriting(), options_);
    } catch (const lha::Error& e) {
      failWritingArchive(archive_, e);
    }
    size_t position = 0;
    if (!members.empty()) {
      lha::ArchiveReader reader(archive_, lha::ReaderOptions{switches_.salvage, {}, &progress_});
      reader.setNameEncoding(switches_.nameEncoding);
      lha::Member member;
      for (size_t i = 0; i < members.size(); ++i) {
        if (!nextMemberToRewrite(reader, member, progress_))
          throw CommandError(kCorrupt, {"書庫が途中で変わりました", archive_, ""});
        if (replacement[i] == kDropped) continue;
        if (replacement[i] >= 0) {
          emit(*writer, inputs, order, position++);
          continue;
        }
        try {
          progress_.setMember(member.path);
          writer->copyMember(reader);
          progress_.addDone(member.packedSize);
        } catch (const lha::Error& e) {
          failWritingArchive(archive_, e);
        }
      }
    }
    while (position < order.size()) emit(*writer, inputs, order, position++);
    try {
      writer->finish();
    } catch (const lha::Error& e) {
      failWritingArchive(archive_, e);
    }
  }

  uint64_t files() const { return files_; }
  uint64_t folders() const { return folders_; }
  uint64_t bytes() const { return bytes_; }
  // The files that could not be opened, in the order they were tried.
  const std::vector<Message>& unreadable() const { return unreadable_; }

 private:
  static constexpr uint64_t kParallelBytes = 1 << 20;

  struct Scratch {
    std::unique_ptr<ScratchFile> file;
    std::unique_ptr<lha::ArchiveWriter> writer;
    std::unique_ptr<lha::ArchiveReader> reader;

    Scratch() = default;
    Scratch(Scratch&&) = default;
    ~Scratch() {
      // The file's own descriptor is its last: closing that frees its space,
      // which happens on a thread of its own.
      reader.reset();
      writer.reset();
      if (file) file->discardInBackground();
    }
  };

  // Packs the inputs of `order` into scratch archives on worker threads,
  // when that is worth it. Any failure ends the whole command, the first in
  // archive order being the one told.
  void packAhead(const AtomicFile& output, const PackInputs& inputs, const StoreOrder& order) {
    uint64_t bytes = 0, files = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      const uint32_t i = order[k];
      if (inputs[i].kind() != lha::MemberKind::File) continue;
      ++files;
      bytes += inputs[i].status().size;
    }
    const unsigned threads = static_cast<unsigned>(std::min<uint64_t>(options_.threads, files));
    if (threads < 2 || bytes < kParallelBytes) return;
    try {
      scratch_.resize(threads);
      for (Scratch& s : scratch_) {
        s.file = output.unnamedBeside();
        s.writer = std::make_unique<lha::ArchiveWriter>(s.file->duplicate(), options_);
      }
    } catch (const std::exception&) {
      scratch_.clear();  // no scratch files here: pack one member after the other
      return;
    }
    std::mutex lock;           // the runs handed out, skipped_ and the error
    std::exception_ptr error;  // the first failure in archive order
    size_t errorAt = order.size();
    size_t next = 0;
    std::atomic<bool> failed{false};
    // The next run of positions for `self`: [begin, end), empty when none is left.
    const auto takeRun = [&](unsigned self) {
      const std::lock_guard<std::mutex> guard(lock);
      const size_t begin = failed ? order.size() : next;
      size_t end = begin;
      for (uint64_t bytes = 0; end < order.size() && end - begin < kRunFiles && bytes < kRunBytes; ++end)
        bytes += inputs[order[end]].status().size;
      if (end > begin) runs_.push_back({begin, static_cast<uint16_t>(self)});
      next = end;
      return std::pair<size_t, size_t>(begin, end);
    };
    const auto work = [&](unsigned self) {
      for (auto [k, end] = takeRun(self); k < end; std::tie(k, end) = takeRun(self)) {
        for (; k < end && !failed; ++k) {
          try {
            if (!store(*scratch_[self].writer, inputs, inputs[order[k]])) {
              const std::lock_guard<std::mutex> guard(lock);
              skipped_.push_back(k);
            }
          } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            if (k < errorAt) {
              error = std::current_exception();
              errorAt = k;
            }
            failed = true;
          }
        }
      }
    };
    lha::ThreadGroup helpers;
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.start([&work, t] { work(t); });
    } catch (const lha::Error&) {
      failed = true;  // the helpers started stop after the member they pack
      throw;
    }
    work(0);
    helpers.join();
    if (error) std::rethrow_exception(error);
    std::sort(skipped_.begin(), skipped_.end());
    for (Scratch& s : scratch_) {
      try {
        s.writer->finish();
        s.reader = std::make_unique<lha::ArchiveReader>(s.file->duplicate());
      } catch (const lha::Error& e) {
        failWritingArchive(archive_, e);
      }
    }
  }

  // Stores the input at `position` of the order: packed now, or copied from
  // the scratch archive that packed it ahead.
  void emit(lha::ArchiveWriter& writer, const PackInputs& inputs, const StoreOrder& order, size_t position) {
    if (scratch_.empty()) {
      store(writer, inputs, inputs[order[position]]);
      return;
    }
    if (skippedAt_ < skipped_.size() && skipped_[skippedAt_] == position) {
      ++skippedAt_;
      return;
    }
    while (runAt_ + 1 < runs_.size() && runs_[runAt_ + 1].begin <= position) ++runAt_;
    lha::ArchiveReader& reader = *scratch_[runs_[runAt_].owner].reader;
    lha::Member member;
    try {
      if (!reader.next(member)) throw lha::Error(lha::ErrorKind::Internal, "scratch archive ended early");
      writer.copyMember(reader);
    } catch (const lha::Error& e) {
      failWritingArchive(archive_, e);
    }
  }

  // Stores the input; false when its file could not be opened, which is
  // passed over and told in unreadable().
  bool store(lha::ArchiveWriter& writer, const PackInputs& inputs, const PackInput& input) {
    try {
      progress_.check();
      progress_.setMember(input.memberPath());
      if (input.kind() == lha::MemberKind::File) {
        struct stat st;
        std::optional<FileSource> opened;
        try {
          opened.emplace(openFileSource(inputs.diskPath(input), st));
        } catch (const lha::Error& e) {
          if (e.kind() != lha::ErrorKind::Read) throw;
          const std::lock_guard<std::mutex> guard(unreadableLock_);
          unreadable_.push_back(messageOf(e));
          return false;
        }
        FileSource& whole = *opened;
        if (!S_ISREG(st.st_mode))  // a FIFO or a device put in its place since it was collected
          throw CommandError(kReadError, {"通常のファイルではないので読みません", inputs.diskPath(input), ""});
        lha::CountingSource source(whole, progress_);
        writer.addFile(memberFor(input, InputStatus::of(st)), source);
        ++files_;
        bytes_ += static_cast<uint64_t>(st.st_size);
      } else if (input.kind() == lha::MemberKind::Directory) {
        writer.addDirectory(memberFor(input, input.status()));
        ++folders_;
      } else {
        writer.addSymlink(memberFor(input, input.status()));
        ++files_;
      }
    } catch (lha::Error& e) {
      // The file being packed is named by its path on disk.
      if (e.kind() == lha::ErrorKind::Read || e.kind() == lha::ErrorKind::Changed) throw;
      if (e.kind() == lha::ErrorKind::Unsupported) failWith(e.withMember(input.memberPath()));
      failWritingArchive(archive_, e);
    }
    return true;
  }

  std::string archive_;
  const Switches& switches_;
  lha::Progress& progress_;
  lha::WriterOptions options_;
  std::vector<Scratch> scratch_;
  // Packing ahead hands out runs of consecutive positions in the order, of
  // up to kRunFiles files and about kRunBytes, so that what it notes is per
  // run, not per input: which scratch archive holds the run. emit() is
  // called for each position in turn and walks these lists as it goes.
  static constexpr size_t kRunFiles = 64;
  static constexpr uint64_t kRunBytes = 64 << 10;
  struct Run {
    size_t begin;    // its first position
    uint16_t owner;  // the scratch archive that holds it
  };
  std::vector<Run> runs_;        // by position
  size_t runAt_ = 0;             // the run of the last position emitted
  std::vector<size_t> skipped_;  // positions not stored, their files unreadable (sorted once packed)
  size_t skippedAt_ = 0;
  std::mutex unreadableLock_;
  std::vector<Message> unreadable_;
  std::atomic<uint64_t> files_{0}, folders_{0}, bytes_{0};
};

}  // namespace

Outcome runPack(const ResolvedCommand& command, lha::Progress& progress) {
  const bool update = command.verb == Verb::Update;
  std::string archive = command.archive;
  const std::vector<std::string>& operands = command.names;

  // A link in the archive's place stays: the file it leads to is updated.
  archive = fileBehindLink(archive);
  if (!isFolder(parentOf(archive)))
    throw CommandError(kArchiveNotFound, {"書庫を置くフォルダがありません", parentOf(archive), ""});
  const ArchiveLock lock = lockForUpdate(archive, progress);
  // A device or a pipe in the archive's place is written in place and never
  // read as an old archive (fs/atomic_file.h).
  const std::optional<struct stat> existing = statusOf(archive);
  const bool exists = existing.has_value() && !AtomicFile::writtenInPlace(archive);
  struct stat archiveStatus {};
  if (exists) archiveStatus = *existing;
  if (exists && S_ISDIR(archiveStatus.st_mode))
    throw CommandError(kWriteError, {"書庫の名前がフォルダを指しています", archive, ""});

  FileIdentity self;
  if (exists) self = FileIdentity::of(archiveStatus);
  std::vector<std::string> notes;
  // Entries that cannot be read are passed over and named, every one; the
  // packing goes on, and fails at the end leaving the old archive as it was.
  std::vector<Message> unreadable;
  const PackInputs inputs = collectPackInputs(operands, command.switches, self, notes, progress, &unreadable);

  // The old members and what becomes of each.
  std::vector<lha::Member> members;
  Report report;  // with -s1: what the damaged old archive loses
  if (exists && archiveStatus.st_size > 0)
    members = readMembersToRewrite(archive, command.switches.nameEncoding, command.switches.salvage, report, &progress);
  // An input replaces every old member of its name: the new copy takes the
  // first one's place and the others go, so that no older copy is left to
  // come back on extraction. u replaces them only when the file is newer than
  // the copy that extraction gives back (the last of them).
  std::map<std::string, std::vector<size_t>> membersByName;
  for (size_t i = 0; i < members.size(); ++i) membersByName[members[i].path].push_back(i);
  std::vector<long> replacement(members.size(), kCopied);
  std::vector<bool> appended(inputs.size(), true);
  uint64_t kept = 0;
  for (size_t n = 0; n < inputs.size(); ++n) {
    const auto found = membersByName.find(inputs[n].memberPath());
    if (found == membersByName.end()) continue;
    const std::vector<size_t>& copies = found->second;
    const lha::Member& last = members[copies.back()];
    appended[n] = false;
    if (update && inputs[n].kind() == last.kind && !fileIsNewer(inputs[n], last)) {
      ++kept;
      continue;
    }
    replacement[copies.front()] = static_cast<long>(n);
    for (size_t k = 1; k < copies.size(); ++k) replacement[copies[k]] = kDropped;
    if (copies.size() > 1)
      notes.push_back(Message{"同じ名前のメンバーをすべて置き換えました", inputs[n].memberPath(),
                              std::to_string(copies.size()) + " 個"}
                          .text());
  }
  if (update && kept == inputs.size() && !report.failed()) {
    for (const std::string& note : notes) report.note({note, "", ""});
    return {kOk, report.render("変更はありません（" + std::to_string(kept) + " 個はそのまま）。")};
  }
  if (const std::optional<Outcome> refused =
          refuseWhatHeadersCannotHold(inputs, replacement, appended, command.switches.headerLevel, notes, progress))
    return *refused;

  progress.check();
  AtomicFile output(archive, exists ? (archiveStatus.st_mode & 07777) : defaultFileMode());
  PackJob job(archive, command.switches, progress);
  job.write(output, members, replacement, inputs, appended);
  unreadable.insert(unreadable.end(), job.unreadable().begin(), job.unreadable().end());
  if (!unreadable.empty()) {
    // Nothing is written: a new archive without them would replace one
    // that may hold them.
    for (const Message& message : unreadable) report.fail(kReadError, message);
    for (const std::string& note : notes) report.note({note, "", ""});
    return {kReadError, report.render("読めないファイルが " + std::to_string(unreadable.size()) +
                                      " 個あったので、書庫には何も書いていません。")};
  }
  progress.check();  // the last moment at which a cancel leaves the old archive
  output.commit();

  // One short line, so that it fits the smallest buffer a caller gives.
  std::string summary = std::to_string(job.files() + job.folders()) + " 個を圧縮しました（" +
                        groupedNumber(job.bytes()) + " → " + groupedNumber(output.committedSize()) + " バイト）";
  if (kept > 0) summary += "\n変更なし " + std::to_string(kept) + " 個";
  for (const std::string& note : notes) report.note({note, "", ""});
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
