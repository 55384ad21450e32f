#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "host/files.hpp"

// Where a name led: the directory that holds its entry, and the entry.
struct LookedUp {
  int Directory = -1;  // opened with O_PATH, or the starting directory itself
  bool OpenedDirectory = false;  // Directory is one the lookup opened, to close
  char Leaf[HostNameCapacity + 1] = {};
  int Descriptor = -1;  // the game judged and then opened for reading; -1 when the entry is absent
  struct stat Status = {};
};

// Whose the entry `name` names in the starting directory must be.
enum class EntryOwner : unsigned char {
  Any,
  User,  // the run holds the ids of the account that placed it there
};

// Follows `name` from the directory `start` one component at a time, each
// step relative to the handle of the last, so that nothing can redirect the
// walk between two steps. A symbolic link is followed only when it belongs to
// the superuser, to `user`, or to the owner of what it leads to. Until every
// link on the way is judged, only O_PATH handles are held: the file reached
// is opened for reading only when it is a regular file of one link, reached
// by trusted links alone. A way that cannot be walked behind a link not
// judged trusted is refused as an untrusted link, so that the refusal tells
// nothing of what lies behind it. Where `entryOwner` asks it, an entry of
// anyone but `user` is refused unread. Answers why it failed, if it did; an
// absent last entry is no failure and leaves no descriptor, so that a new
// file can be made there. On failure nothing stays open.
FileFailure LookUp(int start, const char* name, uid_t user, EntryOwner entryOwner, LookedUp& found);

// Closes what a lookup left open.
void Forget(LookedUp& found);
