/*
 * Makes scratch folders, empties them and inspects the tree left in them, aborting through fail()
 * at the first breach. makeScratchLayout records each folder in a process-wide list, which an exit
 * handler goes through to delete them. checkTree descends with walk, which hands each link to
 * checkLink; that compares resolved paths with the root by their text, so the root must be
 * canonical, as the paths of makeScratchLayout are.
 */
#include "scratch_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace fuzzsupport {

namespace fs = std::filesystem;

void fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

namespace {

// First called before std::atexit registers the handler, so the vector is destroyed only after
// removeScratchFolders has run.
std::vector<fs::path>& scratchFolders() {
  static std::vector<fs::path> folders;
  return folders;
}

void removeScratchFolders() {
  for (const fs::path& folder : scratchFolders()) {
    try {
      emptyFolder(folder);
      fs::remove(folder);
    } catch (const fs::filesystem_error&) {
    }
  }
}

void openUp(const fs::path& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
}

// Opens a folder before listing it, or its children would stay out of reach. Links are skipped
// because is_directory follows them, and the permissions of a folder elsewhere would change.
void openUpTree(const fs::path& folder) {
  openUp(folder);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.is_directory(error) && !entry.is_symlink(error)) openUpTree(entry.path());
}

// Compares whole path elements: for root /t/out, /t/out/a gives "a" and is inside, while /t/out2
// gives "../out2" and is not.
bool inside(const fs::path& path, const fs::path& root) {
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

void checkLink(const fs::path& link, const fs::path& root, const std::string& report) {
  const fs::path target = fs::read_symlink(link);
  if (target.is_absolute()) fail("absolute link " + link.string() + " -> " + target.string(), report);
  // The existing part resolved through the links on disk, the rest as written.
  std::error_code error;
  // A link is read relative to its own folder: in /t/out/a, the target ../../x resolves to /t/x,
  // outside /t/out.
  const fs::path resolved = fs::weakly_canonical(link.parent_path() / target, error);
  if (error) return;  // a loop leads nowhere
  if (!inside(resolved, root) && resolved != root)
    fail("link leads out: " + link.string() + " -> " + target.string() + " (" + resolved.string() + ")", report);
}

void walk(const fs::path& folder, const fs::path& root, const std::string& temporaryPrefix, const std::string& report) {
  openUp(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    struct stat st;
    // lstat describes the link itself, so a link to a folder goes to checkLink and is never
    // descended into.
    if (lstat(path.c_str(), &st) != 0) fail("lstat " + path.string(), report);
    if (path.filename().string().rfind(temporaryPrefix, 0) == 0) fail("temporary file left: " + path.string(), report);
    if (st.st_mode & (S_ISUID | S_ISGID)) fail("set-id bit on " + path.string(), report);
    if (S_ISLNK(st.st_mode)) {
      checkLink(path, root, report);
    } else if (S_ISDIR(st.st_mode)) {
      walk(path, root, temporaryPrefix, report);
    } else if (!S_ISREG(st.st_mode)) {
      fail("special file made: " + path.string(), report);
    }
  }
}

}  // namespace

ScratchLayout makeScratchLayout(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp " + pattern);
  // Removed when libFuzzer ends the run normally; a crash leaves it for a look.
  if (scratchFolders().empty()) std::atexit(removeScratchFolders);
  // Made absolute and free of links: a relative TMPDIR survives the chdir below, and a linked one
  // doesn't make inner links seem to lead out.
  scratchFolders().push_back(fs::canonical(pattern));
  ScratchLayout layout;
  layout.scratch = scratchFolders().back();
  layout.cwd = layout.scratch / "cwd";
  layout.out = layout.cwd / "out";
  fs::create_directories(layout.out);
  if (chdir(layout.cwd.c_str()) != 0) fail("chdir " + layout.cwd.string());
  return layout;
}

void emptyFolder(const fs::path& folder) {
  openUpTree(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

void checkTree(const fs::path& root, const std::string& report) { walk(root, root, ".unlha-", report); }

}  // namespace fuzzsupport
