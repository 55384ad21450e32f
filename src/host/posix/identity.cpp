/*
 * Trades root's ids for those of a directory's owner. The supplementary groups go first, then the
 * group id, and the user id last, since the earlier steps need the root rights that setuid drops.
 * The outcome is then checked, not assumed.
 */
#include "host/posix/identity.hpp"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/os_errors.hpp"

namespace {

// The account's own groups where it has an entry in the user database;
// without one, no groups but the directory's.
int TakeGroups(uid_t user, gid_t& group) {
  const passwd* account = getpwuid(user);
  if (account == nullptr) return setgroups(0, nullptr);
  // The account's primary group replaces the directory's, so the caller's setgid and check use it
  // too.
  group = account->pw_gid;
  return initgroups(account->pw_name, group);
}

bool HoldsOnly(uid_t user, gid_t group) {
  uid_t real, effective, saved;
  gid_t realGroup, effectiveGroup, savedGroup;
  if (getresuid(&real, &effective, &saved) != 0 || getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0)
    return false;
  bool ids = real == user && effective == user && saved == user && realGroup == group &&
             effectiveGroup == group && savedGroup == group;
  // Matching ids are not enough: an attempt to take root back must also fail.
  return ids && setuid(0) != 0 && setegid(0) != 0;
}

}  // namespace

FileFailure ActAsOwnerOf(const struct stat& directory) {
  if (geteuid() != 0 || directory.st_uid == 0) return FileFailure::None;
  uid_t user = directory.st_uid;
  gid_t group = directory.st_gid;
  if (TakeGroups(user, group) != 0 || setgid(group) != 0 || setuid(user) != 0) return FailureOf(errno);
  return HoldsOnly(user, group) ? FileFailure::None : FileFailure::RootNotGivenUp;
}
