/*
 * Provides a temporary directory that lasts as long as its object, and helpers that read, write
 * and redirect whole files. Names given to the object are resolved under its path and handed to
 * ReadWholeFile and WriteWholeFile. These two report no failure, so a test notices one only by
 * missing or incomplete contents.
 */
#include "support/scratch_directory.hpp"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  // Subdirectories a test made unwritable must still be emptied; only those,
  // and never through a link: a test's link may lead to /dev/null, and an
  // attacker's process may have swapped one in since the walk looked.
  if (type == FTW_DP) fchmodat(AT_FDCWD, path, 0700, AT_SYMLINK_NOFOLLOW);
  // The result goes back to nftw, which stops the walk at the first value that is not 0.
  return remove(path);
}

}  // namespace

ScratchDirectory::ScratchDirectory()
    : ScratchDirectory(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") {}

ScratchDirectory::ScratchDirectory(const std::string& base) {
  std::string pattern = base + "/kelvor-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in `pattern` itself. After a failure the path is
  // empty, and the destructor then removes nothing.
  path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  // mkdtemp gives access to the owner alone; this also lets other accounts, such as the one
  // AsNobody uses, enter and read.
  chmod(path_.c_str(), 0755);
}

ScratchDirectory::~ScratchDirectory() {
  // The contents come before their directory, which must be empty to be removed, and links are
  // removed without being followed. The walk holds at most 16 directories open.
  if (!path_.empty()) nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(PathOf(name), bytes);
}

std::string ScratchDirectory::Read(const std::string& name) const { return ReadWholeFile(PathOf(name)); }

std::vector<std::string> ScratchDirectory::NamesIn(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* directory = opendir(path.c_str())) {
    while (dirent* entry = readdir(directory)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
  }
  // readdir promises no order, so sorting keeps comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return bytes;
  char buffer[4096];
  // Reads until nothing more comes instead of asking for the size, which files under /proc do not
  // tell.
  for (ssize_t length; (length = read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(length));
  }
  close(descriptor);
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  for (size_t at = 0; at < bytes.size();) {
    ssize_t length = write(descriptor, bytes.data() + at, bytes.size() - at);
    if (length <= 0) break;
    at += static_cast<size_t>(length);
  }
  close(descriptor);
}

// The old bytes are not cut first, so until the end the file holds the new start followed by the
// old rest. 600 bytes go out as 256, 256 and 88. A short write stops it with the file left part
// new.
bool OverwriteInPlace(int descriptor, const std::string& bytes) {
  constexpr size_t Piece = 256;
  if (lseek(descriptor, 0, SEEK_SET) != 0) return false;
  for (size_t at = 0; at < bytes.size(); at += Piece) {
    size_t length = std::min(Piece, bytes.size() - at);
    if (write(descriptor, bytes.data() + at, length) != static_cast<ssize_t>(length)) return false;
  }
  return ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0;
}

void SendStandardOutputTo(const std::string& path) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The copy on descriptor 1 does not close on exec, unlike the descriptor it was made from.
  dup2(descriptor, STDOUT_FILENO);
  close(descriptor);
}

void SendStandardOutputToStandardError() { dup2(STDERR_FILENO, STDOUT_FILENO); }
