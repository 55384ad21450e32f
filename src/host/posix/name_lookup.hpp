#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "host/files.hpp"

// Where a name led: the directory that holds its entry, and the entry.
struct LookedUp {
  int Directory = -1;  // opened with O_PATH, or the starting directory itself
  bool OwnsDirectory = false;
  char Leaf[HostNameCapacity + 1] = {};
  int Descriptor = -1;  // the regular file, open for reading; -1 when the entry is absent
  struct stat Status = {};
};

// Follows `name` from the directory `start` one component at a time, each
// step relative to the handle of the last, so that nothing can redirect the
// walk between two steps. A symbolic link is followed only when it belongs to
// the superuser, to `user`, or to the owner of what it leads to. Answers why
// it failed, if it did; an absent last entry is no failure and leaves no
// descriptor, so that a new file can be made there. On failure nothing
// stays open.
FileFailure LookUp(int start, const char* name, uid_t user, LookedUp& found);

// Closes what a lookup left open.
void Forget(LookedUp& found);
