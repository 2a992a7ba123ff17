// e and x: unpack members into a target folder.
//
// "e" without -x1 puts every file straight into the target folder under its
// own name; "e -x1" and "x" restore the stored paths. Every member is read
// once, in archive order; a failing member is reported and the next one
// tried, so one bad member does not cost the rest.
#include <sys/stat.h>

#include <cerrno>

#include "command/display_text.h"
#include "command/messages.h"
#include "command/operands.h"
#include "command/verbs.h"
#include "fs/extract_tree.h"
#include "fs/file_io.h"
#include "fs/resolve.h"

namespace unlha {

namespace {

// Creates the target folder and those above it that are missing.
void makeFolders(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw OutputError(path, ENOTDIR);
    return;
  }
  const std::string parent = parentOf(path);
  if (parent != path) makeFolders(parent);
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) throw OutputError(path, errno);
}

FileAttributes attributesOf(const lha::Member& member) {
  FileAttributes attributes;
  attributes.mtime = member.mtime;
  attributes.unixMode = member.unixMode;
  attributes.readOnly = (member.dosAttribute & 0x01) != 0;
  return attributes;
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

  const MemberFilter filter(memberPatterns(command, patternsFrom, archive.path));
  ExtractTree tree(target);
  Report report;
  uint64_t files = 0, folders = 0, bytes = 0;
  const auto extractOne = [&](lha::ArchiveReader& reader, const lha::Member& member) {
    try {
      MemberPath split = splitMemberPath(member.path);
      if (split.madeRelative) report.note("絶対パスを相対パスにしました: " + escapeControls(member.path));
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
          if (tree.writeFile(split.components, attributesOf(member), [&](lha::Sink& sink) { reader.extract(sink); }) ==
              ExtractTree::Outcome::KeptNewer) {
            report.fail(kKeptNewer, "新しいファイルを残しました: " + escapeControls(ExtractTree::shown(split.components)));
          } else {
            ++files;
            bytes += member.originalSize;
          }
          break;
      }
    } catch (const CommandError& e) {
      report.fail(e.code(), e.what());
    } catch (const OutputError& e) {
      report.fail(kWriteError, e.what());
    } catch (const lha::Error& e) {
      report.fail(resultOf(e), messageOf(e, member.path));
      return e.kind() != lha::ErrorKind::Io && e.kind() != lha::ErrorKind::Truncated;
    }
    return true;
  };
  forEachChosenMember(archive.path, filter, joinWords(command, patternsFrom, command.words.size()), report,
                      extractOne);
  tree.finish([&](int code, const std::string& message) { report.fail(static_cast<Result>(code), message); });

  std::string summary = std::to_string(files) + " 個のファイルを解凍しました（" + groupedNumber(bytes) + " バイト）。";
  if (folders > 0) summary += "\nフォルダ " + std::to_string(folders) + " 個";
  return {report.result(), report.render(summary)};
}

}  // namespace unlha
