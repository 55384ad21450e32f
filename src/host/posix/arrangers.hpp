#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

#include "host/night.hpp"

// Who could have placed, renamed or replaced an entry of a directory, known
// from the directory's handle: its owner; where its group may write (by its
// mode or its access list) every account of that group; named accounts of
// its access list; anyone where others may write. In a sticky directory
// only the directory's owner and the entry's own. Root and the runner are
// not counted: their arrangement is the night's own.
struct Arrangement {
  explicit Arrangement(uid_t runner) : Runner(runner) {}

  uid_t Runner;
  std::vector<uid_t> Accounts;
  gid_t FoundBy = 0;  // the first account's group as found, for one without a user-database entry
  bool Anyone = false;

  void Add(uid_t user, gid_t foundBy);
  void AddGroup(gid_t group);
  Arrangers Who() const;
};

// Whoever may write the directory `handle`, whose status is `directory`.
Arrangement WritersOf(int handle, const struct stat& directory, uid_t runner);

// Whoever could have put any entry in the directory `handle`: its writers,
// or in a sticky one its owner alone, as an entry's own is not yet known.
Arrangement ArrangersOfAnyEntry(int handle, const struct stat& directory, uid_t runner);

// Whoever could have put `entry` where it is in the directory `handle`.
Arrangement ArrangersOfEntry(int handle, const struct stat& directory, const struct stat& entry, uid_t runner);

// The ids a login of `user` holds; without a user-database entry, the
// group it was found by and no other.
struct LoginIds {
  uid_t User = 0;
  gid_t Group = 0;
  std::vector<gid_t> Groups;
};
LoginIds LoginIdsOf(uid_t user, gid_t foundBy);
