// Writes members into a target folder and nowhere else.
//
// Every path is walked from the target folder's descriptor one component at
// a time with O_NOFOLLOW, so no symbolic link is followed while writing, and
// member paths reach here already split into plain components (no "..", no
// root). Each file is written as a scratch file in its folder and put in
// place only when its data is complete and checked, so that no end of the
// process leaves a partial file (fs/scratch_file.h). Symbolic
// links are made last, each only when its target stays inside the folder;
// folders get their permissions and times after everything inside them.
//
// Names are used exactly as stored: "Docs/Memo.TXT" and "docs/memo.txt" are
// two files. One file is never replaced: the archive being read (by device
// and inode), whatever name it is reached by.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_handle.h"
#include "base/stream.h"
#include "fs/resolve.h"

namespace unlha {

// A member's stored path as components to write. Throws lha::Error of kind
// NameWithDotDot, NameWithNul or NameEmpty.
struct MemberPath {
  std::vector<std::string> components;
  bool madeRelative = false;  // a leading "/" or drive letter was dropped
};
MemberPath splitMemberPath(const std::string& stored);

// What extraction restores on a member besides its data.
struct RestoredAttributes {
  int64_t mtime = 0;
  std::optional<uint16_t> unixMode;
  bool readOnly = false;  // the MS-DOS read-only attribute, used without a Unix mode
};

class ExtractTree {
 public:
  // Creates the target folder where it is missing (and those above it) and
  // opens it. Throws Error(Write).
  static lha::FileHandle openTarget(const std::string& target);

  // Writes below the target folder open as `root` (the descriptor is
  // duplicated); `keep` is never replaced. Throws Error(Write).
  ExtractTree(int root, const FileIdentity& keep);
  ~ExtractTree();
  ExtractTree(const ExtractTree&) = delete;
  ExtractTree& operator=(const ExtractTree&) = delete;

  enum class WriteOutcome { Written, KeptNewer };

  // Writes the file at `path` (folders created as needed): `fill` writes the
  // data into the sink and throws on any failure, which leaves nothing behind.
  // A regular file there whose time is newer than attributes.mtime is kept,
  // unless `replace` (the file was written by this extraction, or the
  // command asked for newer files to be replaced). `newFolder`: the folder
  // was made by this extraction (makeParents), so that only this extraction
  // could have put the name there; it is then not looked up before the data
  // is written, and an entry found in the way when the file takes its name
  // is judged then. Throws lha::Error (Write, PathThroughLink, ArchiveItself
  // for the file to keep) and whatever `fill` throws.
  WriteOutcome writeFile(const std::vector<std::string>& path, const RestoredAttributes& attributes, bool replace,
                         bool newFolder, const std::function<void(lha::Sink&)>& fill);

  // Makes the folders that hold `path` (all but its last component). True
  // when the folder that holds it was made by this tree (now or on an earlier
  // call that it still remembers).
  bool makeParents(const std::vector<std::string>& path);

  // Makes the folder; its permissions and time are set by finish().
  void makeDirectory(const std::vector<std::string>& path, const RestoredAttributes& attributes);

  // Queues a symbolic link for finish().
  void addSymlink(const std::vector<std::string>& path, const std::string& target);

  // Makes the queued links, then sets the folders' permissions and times.
  // `refused` is called for each link not made (LinkLeadsOut, LinkLoop);
  // other failures go there too.
  void finish(const std::function<void(const lha::Error&)>& refused);

  // The path of an entry as shown in reports: the target folder's own name is
  // left out.
  static std::string shown(const std::vector<std::string>& path);

 private:
  struct Folder {
    std::vector<std::string> path;  // from the target folder
    RestoredAttributes attributes;
  };
  struct Link {
    std::vector<std::string> path;
    std::string target;
  };

  // What writing learns once about a folder it writes into.
  struct FolderFacts {
    bool made = false;       // made by this tree
    bool cleaned = false;    // rid of leftovers (or looked at for them)
    int8_t defaultAcl = -1;  // whether new files inherit a default ACL; -1: not asked yet
  };
  // Opens the folder path[0, count), creating missing folders when `create`.
  // Returns a descriptor owned by the cache, and the facts kept with it.
  int openFolder(const std::vector<std::string>& path, size_t count, bool create, FolderFacts** facts = nullptr);
  // Judges the entry at `name` in `dir` that a file would replace: throws
  // for the archive itself and for a folder; true when it is a newer file
  // to keep.
  bool keepsExisting(int dir, const std::string& name, const std::string& shownName,
                     const RestoredAttributes& attributes, bool replace);
  // Where `target`, followed from the folder `at`, leads.
  enum class Reach { Inside, Outside, Loop };
  Reach reach(std::vector<std::string>& at, bool& existing, const std::string& target, int depth);

  lha::FileHandle root_;
  FileIdentity protected_;
  // The folders of the last path walked, from the target folder down; some
  // of them closed again (see openFolder()).
  struct OpenStep {
    std::string name;
    lha::FileHandle folder;
    FolderFacts facts;
  };
  std::vector<OpenStep> chain_;
  FolderFacts rootFacts_;
  mode_t umask_;
  std::set<std::pair<dev_t, ino_t>> cleaned_;  // folders rid of leftovers (removeLeftovers)
  std::vector<Folder> folders_;
  std::vector<Link> links_;
};

}  // namespace unlha
