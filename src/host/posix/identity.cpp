#include "host/identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "host/posix/identity_calls.hpp"
#include "host/posix/os_errors.hpp"
#include "host/posix/retried.hpp"

static_assert(std::is_same_v<uid_t, std::uint32_t> && std::is_same_v<gid_t, std::uint32_t>);

namespace {

// Room for one user-database entry; one that needs more is taken as none.
constexpr size_t EntryCapacity = 4096;

// The account's own groups where it has an entry in the user database;
// without one (or where the database cannot answer), no groups. `ids`
// keeps its room for groups from one account to the next.
bool LookUpAccount(uid_t user, AccountIds& ids) {
  passwd entry;
  passwd* found = nullptr;
  char text[EntryCapacity];
  ids.User = user;
  ids.Groups.clear();
  ids.Listed = false;
  if (IdCalls.UserEntry(user, &entry, text, sizeof text, &found) != 0 || found == nullptr) return true;
  ids.Group = entry.pw_gid;
  int count = 16;
  for (;;) {
    ids.Groups.resize(static_cast<size_t>(count));
    int wanted = count;
    if (IdCalls.LoginGroups(entry.pw_name, ids.Group, ids.Groups.data(), &wanted) >= 0) {
      ids.Groups.resize(static_cast<size_t>(wanted));
      ids.Listed = true;
      return true;
    }
    if (wanted <= count) return false;
    count = wanted;
  }
}

bool SameGroups(std::vector<gid_t> a, std::vector<gid_t> b) {
  std::sort(a.begin(), a.end());
  a.erase(std::unique(a.begin(), a.end()), a.end());
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return a == b;
}

bool HeldGroups(std::vector<gid_t>& held) {
  int count = IdCalls.HeldGroups(0, nullptr);
  if (count < 0) return false;
  held.resize(static_cast<size_t>(count));
  return IdCalls.HeldGroups(count, held.data()) == count;
}

// The ids held for good, and no way back to root's.
bool HoldsOnly(const AccountIds& ids) {
  uid_t real, effective, saved;
  gid_t realGroup, effectiveGroup, savedGroup;
  if (IdCalls.HeldUsers(&real, &effective, &saved) != 0 ||
      IdCalls.HeldGroupIds(&realGroup, &effectiveGroup, &savedGroup) != 0)
    return false;
  bool users = real == ids.User && effective == ids.User && saved == ids.User;
  bool groups = realGroup == ids.Group && effectiveGroup == ids.Group && savedGroup == ids.Group;
  std::vector<gid_t> held;
  return users && groups && HeldGroups(held) && SameGroups(held, ids.Groups) && IdCalls.SetUser(0) != 0 &&
         IdCalls.SetEffectiveGroup(0) != 0;
}

// As cron's user jobs and logrotate's `su` do: the account gains nothing
// through the run that it does not have already.
IdsTaken TakeForGood(const struct stat& directory) {
  AccountIds owner;
  if (!LookUpAccount(directory.st_uid, owner)) return {FileFailure::RootNotGivenUp, {}};
  if (!owner.Listed) owner.Group = directory.st_gid;
  if (IdCalls.SetGroups(owner.Groups.size(), owner.Groups.data()) != 0 || IdCalls.SetGroup(owner.Group) != 0 ||
      IdCalls.SetUser(owner.User) != 0)
    return {CauseOfError(errno), {}};
  HeldIds held{ActingFor::DirectoryOwner, owner.User};
  return {HoldsOnly(owner) ? FileFailure::None : FileFailure::RootNotGivenUp, held};
}

// No account has these: asked to take them, the kernel changes nothing,
// takes no copy of the process's ids, and answers the id it holds.
constexpr uid_t NoUser = static_cast<uid_t>(-1);
constexpr gid_t NoGroup = static_cast<gid_t>(-1);

// Each answers the id held before, whether it took the new one or not.
bool HoldsFileSystemIds(const AccountIds& ids) {
  IdCalls.SetFileSystemGroup(ids.Group);
  IdCalls.SetFileSystemUser(ids.User);
  return static_cast<gid_t>(IdCalls.SetFileSystemGroup(NoGroup)) == ids.Group &&
         static_cast<uid_t>(IdCalls.SetFileSystemUser(NoUser)) == ids.User;
}

// A directory others may write holds names they placed.
bool OthersMayWrite(const struct stat& directory) { return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

HeldIds IdsAsStarted() { return {ActingFor::Itself, IdCalls.EffectiveUser()}; }

RunAccounts::~RunAccounts() {
  if (directory_ != NoHandle) FileCalls.Close(static_cast<int>(directory_));
}

IdsTaken RunAccounts::GiveUpRootForGameDirectory() {
  held_ = IdsAsStarted();
  if (held_.User != 0) return {FileFailure::None, held_};
  // The working directory itself, as the game directory is opened: no name
  // is resolved, and nothing can be read through the handle.
  int directory = Retried([] { return FileCalls.OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (directory < 0) return {errno == EACCES ? FileFailure::DirectoryNotReadable : CauseOfError(errno), held_};
  directory_ = directory;
  struct stat status;
  if (Retried([&] { return FileCalls.Fstat(directory, &status); }) != 0) return {CauseOfError(errno), held_};
  if (status.st_uid != 0) {
    IdsTaken owner = TakeForGood(status);
    held_ = owner.Held;
    return owner;
  }
  if (!OthersMayWrite(status)) return {FileFailure::None, held_};
  runner_ = {held_.User, IdCalls.EffectiveGroup(), {}, true};
  if (!HeldGroups(runner_.Groups)) return {CauseOfError(errno), held_};
  held_.For = ActingFor::EachPlacer;
  heldGroup_ = runner_.Group;
  return {FileFailure::None, held_};
}

// The ids already held are kept: the groups of one user and group are the
// same for each of its games. The kernel then judges every look, read and
// write with them. The groups are the whole process's, which is
// single-threaded.
FileFailure RunAccounts::Hold(const AccountIds& ids) {
  if (ids.User == held_.User && ids.Group == heldGroup_) return FileFailure::None;
  if (IdCalls.SetGroups(ids.Groups.size(), ids.Groups.data()) != 0) return CauseOfError(errno);
  if (!HoldsFileSystemIds(ids)) return FileFailure::PlacerIdsNotTaken;
  held_.User = ids.User;
  heldGroup_ = ids.Group;
  return FileFailure::None;
}

// The placer as the user database had it when first asked this run; one
// it has no entry for takes its game's group.
const AccountIds* RunAccounts::Placer(std::uint32_t user, std::uint32_t group) {
  AccountIds* known = nullptr;
  for (int slot = 0; slot < PlacersKept && slot < placersLookedUp_; ++slot)
    if (placers_[static_cast<size_t>(slot)].User == user) known = &placers_[static_cast<size_t>(slot)];
  if (known == nullptr) {
    known = &placers_[static_cast<size_t>(placersLookedUp_++ % PlacersKept)];
    if (!LookUpAccount(user, *known)) return nullptr;
  }
  if (known->Listed) return known;
  unlisted_ = {user, group, {}, false};
  return &unlisted_;
}

// The game's entry in the game directory, looked at with the ids held, or
// with root's where those may not.
FileFailure RunAccounts::LookAtEntry(const char* name, Entry& entry) {
  for (;;) {
    struct stat status;
    entry.Present = FileCalls.FstatAt(static_cast<int>(directory_), name, &status) == 0;
    if (entry.Present) entry = {true, status.st_uid, status.st_gid};
    if (entry.Present || errno == ENOENT) return FileFailure::None;
    if (errno != EACCES || held_.User == runner_.User) return CauseOfError(errno);
    if (FileFailure failure = Hold(runner_); failure != FileFailure::None) return failure;
  }
}

IdsTaken RunAccounts::ActAsPlacerOf(std::string_view name) {
  if (held_.For != ActingFor::EachPlacer) return {FileFailure::None, held_};
  char leaf[HostNameCapacity + 1];
  if (name.size() > HostNameCapacity) return {FileFailure::NameTooLong, held_};
  std::memcpy(leaf, name.data(), name.size());
  leaf[name.size()] = '\0';
  Entry entry;
  if (FileFailure failure = LookAtEntry(leaf, entry); failure != FileFailure::None) return {failure, held_};
  const AccountIds* placer =
      !entry.Present || entry.User == runner_.User ? &runner_ : Placer(entry.User, entry.Group);
  if (placer == nullptr) return {FileFailure::PlacerIdsNotTaken, held_};
  FileFailure failure = Hold(*placer);
  return {failure, held_};
}

IdsTaken RunAccounts::ActAsRunner() {
  if (held_.For != ActingFor::EachPlacer) return {FileFailure::None, held_};
  FileFailure failure = Hold(runner_);
  return {failure, held_};
}
