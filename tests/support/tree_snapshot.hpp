#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>

// One entry of a directory tree, as seen without following symbolic links.
struct EntryState {
  mode_t Type = 0;  // S_IFREG, S_IFDIR, S_IFLNK, ...
  uid_t Owner = 0;
  gid_t Group = 0;
  mode_t Mode = 0;  // the permission bits
  nlink_t Links = 0;
  std::string Bytes;  // a file's contents, a link's target
  // Only when asked for: which file it is, and when it was last written and changed.
  ino_t Inode = 0;
  long long Modified = 0;  // nanoseconds
  long long Changed = 0;
  bool operator==(const EntryState&) const = default;
};

// Every entry under a root, by its path relative to the root.
using TreeSnapshot = std::map<std::string, EntryState>;

TreeSnapshot SnapshotTree(const std::string& root, bool withTimes = false);
