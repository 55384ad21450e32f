#include "host/posix/identity.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/posix/file_calls.hpp"
#include "host/posix/os_errors.hpp"

namespace {

// A user with the groups a login of it would hold.
struct Ids {
  uid_t User = 0;
  gid_t Group = 0;
  std::vector<gid_t> Groups;
  bool Listed = false;  // from the user database, and so the same for every game of the user
};

ActingFor acting = ActingFor::Itself;
Ids runner;  // root's own, kept where root keeps root
Ids placer;  // the last placer's, kept for its next game
uid_t actingUser = 0;
gid_t actingGroup = 0;

// The account's own groups where it has an entry in the user database;
// without one, no groups but `group`.
bool IdsOf(uid_t user, gid_t group, Ids& ids) {
  ids = {user, group, {}, false};
  const passwd* account = getpwuid(user);
  if (account == nullptr) return true;
  ids.Group = account->pw_gid;
  ids.Listed = true;
  int count = 16;
  for (;;) {
    ids.Groups.resize(static_cast<size_t>(count));
    int wanted = count;
    if (getgrouplist(account->pw_name, ids.Group, ids.Groups.data(), &wanted) >= 0) {
      ids.Groups.resize(static_cast<size_t>(wanted));
      return true;
    }
    if (wanted <= count) return false;
    count = wanted;
  }
}

std::vector<gid_t> Sorted(std::vector<gid_t> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

bool HoldsGroups(const std::vector<gid_t>& groups) {
  int count = getgroups(0, nullptr);
  if (count < 0) return false;
  std::vector<gid_t> held(static_cast<size_t>(count));
  if (getgroups(count, held.data()) != count) return false;
  return Sorted(held) == Sorted(groups);
}

// The ids held for good, and no way back to root's.
bool HoldsOnly(const Ids& ids) {
  uid_t real, effective, saved;
  gid_t realGroup, effectiveGroup, savedGroup;
  if (getresuid(&real, &effective, &saved) != 0 || getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0)
    return false;
  bool users = real == ids.User && effective == ids.User && saved == ids.User;
  bool groups = realGroup == ids.Group && effectiveGroup == ids.Group && savedGroup == ids.Group;
  return users && groups && HoldsGroups(ids.Groups) && setuid(0) != 0 && setegid(0) != 0;
}

// As cron's user jobs and logrotate's `su` do: the account gains nothing
// through the run that it does not have already.
FileFailure TakeForGood(const struct stat& directory) {
  Ids owner;
  if (!IdsOf(directory.st_uid, directory.st_gid, owner)) return FileFailure::RootNotGivenUp;
  if (setgroups(owner.Groups.size(), owner.Groups.data()) != 0 || setgid(owner.Group) != 0 ||
      setuid(owner.User) != 0)
    return FailureOf(errno);
  acting = ActingFor::DirectoryOwner;
  actingUser = owner.User;
  return HoldsOnly(owner) ? FileFailure::None : FileFailure::RootNotGivenUp;
}

// Each answers the id held before; asked twice, the second answer is the
// id the kernel now holds.
bool HoldsFileSystemIds(const Ids& ids) {
  setfsgid(ids.Group);
  setfsuid(ids.User);
  return static_cast<gid_t>(setfsgid(ids.Group)) == ids.Group && static_cast<uid_t>(setfsuid(ids.User)) == ids.User;
}

// The kernel then judges every look, read and write with them. The groups
// are the whole process's, which is single-threaded. Ids already held are
// kept: the groups of one user and group are the same for each of its games.
FileFailure Hold(const Ids& ids) {
  if (ids.User == actingUser && ids.Group == actingGroup) return FileFailure::None;
  if (setgroups(ids.Groups.size(), ids.Groups.data()) != 0) return FailureOf(errno);
  if (!HoldsFileSystemIds(ids)) return FileFailure::PlacerIdsNotTaken;
  actingUser = ids.User;
  actingGroup = ids.Group;
  return FileFailure::None;
}

// The game's entry in the game directory, looked at with the ids held, or
// with root's where those may not.
FileFailure LookAtEntry(const char* name, struct stat& entry, bool& present) {
  for (;;) {
    present = FileCalls.FstatAt(AT_FDCWD, name, &entry) == 0;
    if (present || errno == ENOENT) return FileFailure::None;
    if (errno != EACCES || actingUser == runner.User) return FailureOf(errno);
    if (FileFailure failure = Hold(runner); failure != FileFailure::None) return failure;
  }
}

bool RunnerFromProcess() {
  runner = {geteuid(), getegid(), {}, true};
  int count = getgroups(0, nullptr);
  if (count < 0) return false;
  runner.Groups.resize(static_cast<size_t>(count));
  return getgroups(count, runner.Groups.data()) == count;
}

// A directory others may write holds names they placed.
bool OthersMayWrite(const struct stat& directory) { return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

ActingFor Acting() { return acting; }

uid_t ActingUser() { return acting == ActingFor::Itself ? geteuid() : actingUser; }

FileFailure GiveUpRootForGameDirectory() {
  if (geteuid() != 0 || acting != ActingFor::Itself) return FileFailure::None;
  // The working directory itself, as the game directory is opened: no name
  // is resolved.
  struct stat directory;
  if (stat(".", &directory) != 0) return FailureOf(errno);
  if (directory.st_uid != 0) return TakeForGood(directory);
  if (!OthersMayWrite(directory)) return FileFailure::None;
  if (!RunnerFromProcess()) return FailureOf(errno);
  acting = ActingFor::EachPlacer;
  actingUser = runner.User;
  actingGroup = runner.Group;
  return FileFailure::None;
}

FileFailure ActAsPlacerOf(std::string_view name) {
  if (acting != ActingFor::EachPlacer) return FileFailure::None;
  char leaf[HostNameCapacity + 1];
  if (name.size() > HostNameCapacity) return FileFailure::NameTooLong;
  std::memcpy(leaf, name.data(), name.size());
  leaf[name.size()] = '\0';
  struct stat entry;
  bool present = false;
  if (FileFailure failure = LookAtEntry(leaf, entry, present); failure != FileFailure::None) return failure;
  if (!present || entry.st_uid == runner.User) return Hold(runner);
  bool known = placer.Listed && placer.User == entry.st_uid;
  if (!known && !IdsOf(entry.st_uid, entry.st_gid, placer)) return FileFailure::PlacerIdsNotTaken;
  return Hold(placer);
}

FileFailure ActAsRunner() { return acting == ActingFor::EachPlacer ? Hold(runner) : FileFailure::None; }
