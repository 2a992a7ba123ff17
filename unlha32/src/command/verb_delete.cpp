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

  const bool salvage = command.switches.salvage;
  Report report;  // with -s1: what the damaged archive loses
  const std::vector<lha::Member> members =
      command.headers && !lock.waited()
          ? *command.headers
          : readMembersToRewrite(command.archive, command.switches.nameEncoding, salvage, report, &progress);
  uint64_t removed = 0, kept = 0, total = 0;
  for (const lha::Member& member : members) {
    if (filter.matches(member))
      ++removed;
    else
      total = lha::Progress::addSaturating(total, member.packedSize);
  }
  progress.addTotal(total);
  if (removed == 0) throw CommandError(kNoMatch, {"該当するメンバーがありません", command.namesText, ""});

  // A link in the archive's place stays: the file it leads to is rewritten.
  const std::optional<struct stat> status = statusOf(command.archive);
  AtomicFile output(fileBehindLink(command.archive), status ? status->st_mode & 07777 : defaultFileMode());
  try {
    lha::WriterOptions options;
    options.progress = &progress;
    lha::ArchiveWriter writer(output.openForWriting(), options);
    lha::ArchiveReader reader(command.archive, lha::ReaderOptions{salvage, {}, &progress});
    reader.setNameEncoding(command.switches.nameEncoding);
    lha::Member member;
    removed = kept = 0;  // as the archive stands under the lock
    while (nextMemberToRewrite(reader, member, progress)) {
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
  return {report.result(), report.render(std::to_string(removed) + " 個のメンバーを削除しました。残りは " +
                                         std::to_string(kept) + " 個です。")};
}

}  // namespace unlha
