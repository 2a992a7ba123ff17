// d: removes the chosen members. The archive is rewritten with the others'
// packed data copied as it stands, and replaced only when that succeeded.
#include <sys/stat.h>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "command/messages.h"
#include "command/operands.h"
#include "command/verbs.h"
#include "fs/atomic_file.h"

namespace unlha {

Outcome runDelete(const ParsedCommand& command, lha::Progress& progress) {
  const ArchiveOperand archive = readArchiveOperand(command);
  if (archive.end >= command.words.size())
    throw CommandError(kBadCommand, {"コマンドが正しくありません: 削除するメンバーの名前がありません", "", ""});
  std::optional<std::vector<lha::Member>> headers;
  const MemberFilter filter(memberPatterns(command, archive.end, archive.path, &headers));

  const bool salvage = command.switches.salvage;
  Report report;  // with -s1: what the damaged archive loses
  std::vector<lha::Member> members =
      headers ? std::move(*headers) : readMembersToRewrite(archive.path, salvage, report);
  uint64_t removed = 0;
  for (const lha::Member& member : members) {
    if (filter.matches(member))
      ++removed;
    else
      progress.addTotal(member.packedSize);
  }
  if (removed == 0)
    throw CommandError(kNoMatch,
                       {"該当するメンバーがありません", joinWords(command, archive.end, command.words.size()), ""});

  struct stat status {};
  stat(archive.path.c_str(), &status);
  AtomicFile output(archive.path, status.st_mode & 07777);
  try {
    lha::WriterOptions options;
    options.progress = &progress;
    lha::ArchiveWriter writer(output.writePath(), options);
    lha::ArchiveReader reader(archive.path, lha::ReaderOptions{salvage, {}});
    lha::Member member;
    while (nextMemberToRewrite(reader, member)) {
      if (filter.matches(member)) continue;
      progress.setMember(member.path);
      writer.copyMember(reader);
      progress.addDone(member.packedSize);
    }
    writer.finish();
  } catch (const lha::Error& e) {
    failWritingArchive(archive.path, e);
  }
  progress.check();
  output.commit();
  return {report.result(), report.render(std::to_string(removed) + " 個のメンバーを削除しました。残りは " +
                                         std::to_string(members.size() - removed) + " 個です。")};
}

}  // namespace unlha
