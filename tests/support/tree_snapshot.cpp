/*
 * Records a directory tree as a map from relative path to the state of the entry there. Walk lists
 * a directory, takes each entry's state with StateOf and descends into subdirectories; the root
 * itself gets no entry. Inode and times are filled in only on request, since they can differ
 * between trees that are otherwise equal.
 */
#include "support/tree_snapshot.hpp"

#include <dirent.h>
#include <unistd.h>

#include <vector>

#include "support/scratch_directory.hpp"

namespace {

std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* stream = opendir(directory.c_str())) {
    while (dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(stream);
  }
  return names;
}

long long Nanoseconds(const timespec& moment) { return moment.tv_sec * 1'000'000'000LL + moment.tv_nsec; }

EntryState StateOf(const std::string& path, const struct stat& status, bool withTimes) {
  EntryState state{status.st_mode & S_IFMT, status.st_uid, status.st_gid, status.st_mode & 07777,
                   status.st_nlink, ""};
  if (S_ISREG(status.st_mode)) state.Bytes = ReadWholeFile(path);
  if (S_ISLNK(status.st_mode)) {
    char target[4096];
    // readlink adds no terminator, so the length it returns marks the end of the target.
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length > 0) state.Bytes.assign(target, static_cast<size_t>(length));
  }
  if (withTimes) {
    state.Inode = status.st_ino;
    state.Modified = Nanoseconds(status.st_mtim);
    state.Changed = Nanoseconds(status.st_ctim);
  }
  return state;
}

void Walk(const std::string& root, const std::string& relative, bool withTimes, TreeSnapshot& snapshot) {
  for (const std::string& name : NamesIn(root + "/" + relative)) {
    std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat status;
    // lstat describes a link itself, so a link to a directory is recorded but not followed and
    // cannot lead the walk in circles. An entry gone since the listing is skipped.
    if (lstat((root + "/" + path).c_str(), &status) != 0) continue;
    snapshot[path] = StateOf(root + "/" + path, status, withTimes);
    if (S_ISDIR(status.st_mode)) Walk(root, path, withTimes, snapshot);
  }
}

}  // namespace

TreeSnapshot SnapshotTree(const std::string& root, bool withTimes) {
  TreeSnapshot snapshot;
  Walk(root, "", withTimes, snapshot);
  return snapshot;
}
