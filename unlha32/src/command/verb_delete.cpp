// d: removes the chosen members. The archive is rewritten with the others'
// packed data copied as it stands, and replaced only when that succeeded.
#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "command/chosen_members.h"
#include "command/messages.h"
#include "command/update_lock.h"
#include "command/verbs.h"
#include "fs/atomic_file.h"
#include "fs/resolve.h"

namespace unlha {

Outcome runDelete(const ResolvedCommand& command, lha::Progress& progress) {
  const ArchiveLock lock = lockForUpdate(command.archive, progress);
  const MemberFilter filter(command.names, command.switches.exactNames);

  std::vector<lha::Member> members;
  if (command.headers && !lock.waited()) {
    members = *command.headers;
  } else {
    try {
      lha::ArchiveReader reader(command.archive);
      reader.setNameEncoding(command.switches.nameEncoding);
      lha::Member member;
      while (reader.next(member)) members.push_back(member);
    } catch (const lha::Error& e) {
      failWith(e);
    }
  }
  uint64_t removed = 0, kept = 0;
  for (const lha::Member& member : members) {
    if (filter.matches(member))
      ++removed;
    else
      progress.addTotal(member.packedSize);
  }
  if (removed == 0) throw CommandError(kNoMatch, {"該当するメンバーがありません", command.namesText, ""});

  // A link in the archive's place stays: the file it leads to is rewritten.
  const std::optional<struct stat> status = statusOf(command.archive);
  AtomicFile output(fileBehindLink(command.archive), status ? status->st_mode & 07777 : defaultFileMode());
  try {
    lha::WriterOptions options;
    options.progress = &progress;
    lha::ArchiveWriter writer(output.openForWriting(), options);
    lha::ArchiveReader reader(command.archive);
    reader.setNameEncoding(command.switches.nameEncoding);
    lha::Member member;
    removed = kept = 0;  // as the archive stands under the lock
    while (reader.next(member)) {
      if (filter.matches(member)) {
        ++removed;
        continue;
      }
      ++kept;
      progress.setMember(member.path);
      writer.copyMember(reader);
      progress.addDone(member.packedSize);
    }
    writer.finish();
  } catch (const lha::Error& e) {
    failWritingArchive(command.archive, e);
  }
  progress.check();
  output.commit();
  return {kOk, std::to_string(removed) + " 個のメンバーを削除しました。残りは " +
                   std::to_string(kept) + " 個です。\n"};
}

}  // namespace unlha
