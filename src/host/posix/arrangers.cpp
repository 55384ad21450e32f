#include "host/posix/arrangers.hpp"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "host/posix/night_calls.hpp"

namespace {

// Every account of group `group`: those whose primary group it is, and the
// members of every group entry with that number, so that a second entry of
// one number hides no one. A member with no user-database entry answers
// false: who it is cannot be known.
bool AccountsOfGroup(gid_t group, std::vector<uid_t>& accounts) {
  setpwent();
  while (const passwd* account = getpwent())
    if (account->pw_gid == group) accounts.push_back(account->pw_uid);
  endpwent();
  std::vector<std::string> members;
  setgrent();
  while (const struct group* entry = getgrent())
    if (entry->gr_gid == group)
      for (char** member = entry->gr_mem; *member != nullptr; ++member) members.emplace_back(*member);
  endgrent();
  for (const std::string& member : members) {
    const passwd* account = getpwnam(member.c_str());
    if (account == nullptr) return false;
    accounts.push_back(account->pw_uid);
  }
  return true;
}

// An entry of a POSIX access list as the kernel stores it: little-endian
// tag, permissions and id after a 4-byte version.
struct AccessListEntry {
  std::uint16_t Tag;
  std::uint16_t Permissions;
  std::uint32_t Id;
};
constexpr std::uint16_t NamedUser = 0x02, OwningGroup = 0x04, NamedGroup = 0x08, MayWrite = 0x02;
constexpr int MostEntries = 256;

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// False where the list is there but cannot be read; `present` says whether
// there is one beyond the mode.
bool ReadAccessList(int handle, std::vector<AccessListEntry>& entries, bool& present) {
  unsigned char list[4 + 8 * MostEntries];
  ssize_t size = NightCalls.ReadAccessList(handle, list, sizeof list);
  present = size >= 0;
  if (size < 0) return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
  for (ssize_t offset = 4; offset + 8 <= size; offset += 8)
    entries.push_back({static_cast<std::uint16_t>(LittleEndian(list + offset, 2)),
                       static_cast<std::uint16_t>(LittleEndian(list + offset + 2, 2)),
                       LittleEndian(list + offset + 4, 4)});
  return true;
}

}  // namespace

void Arrangement::Add(uid_t user, gid_t foundBy) {
  if (user == 0 || user == Runner) return;
  if (std::find(Accounts.begin(), Accounts.end(), user) != Accounts.end()) return;
  if (Accounts.empty()) FoundBy = foundBy;
  Accounts.push_back(user);
}

void Arrangement::AddGroup(gid_t group) {
  std::vector<uid_t> accounts;
  if (!AccountsOfGroup(group, accounts)) Anyone = true;
  for (uid_t account : accounts) Add(account, group);
}

Arrangers Arrangement::Who() const {
  if (Anyone || Accounts.size() > 1) return Arrangers::Several;
  return Accounts.empty() ? Arrangers::None : Arrangers::OneAccount;
}

Arrangement WritersOf(int handle, const struct stat& directory, uid_t runner) {
  Arrangement writers{runner};
  writers.Add(directory.st_uid, directory.st_gid);
  if (directory.st_mode & S_IWOTH) writers.Anyone = true;
  // The group bits are the access list's mask: without its write, no entry
  // of the list may write.
  if (!(directory.st_mode & S_IWGRP)) return writers;
  std::vector<AccessListEntry> entries;
  bool present = false;
  if (!ReadAccessList(handle, entries, present)) {
    writers.Anyone = true;
  } else if (!present) {
    writers.AddGroup(directory.st_gid);
  }
  for (const AccessListEntry& entry : entries) {
    if (!(entry.Permissions & MayWrite)) continue;
    if (entry.Tag == NamedUser) writers.Add(entry.Id, directory.st_gid);
    if (entry.Tag == OwningGroup) writers.AddGroup(directory.st_gid);
    if (entry.Tag == NamedGroup) writers.AddGroup(entry.Id);
  }
  return writers;
}

Arrangement ArrangersOfAnyEntry(int handle, const struct stat& directory, uid_t runner) {
  if (!(directory.st_mode & S_ISVTX)) return WritersOf(handle, directory, runner);
  Arrangement arrangers{runner};
  arrangers.Add(directory.st_uid, directory.st_gid);
  return arrangers;
}

Arrangement ArrangersOfEntry(int handle, const struct stat& directory, const struct stat& entry, uid_t runner) {
  Arrangement arrangers = ArrangersOfAnyEntry(handle, directory, runner);
  if (directory.st_mode & S_ISVTX) arrangers.Add(entry.st_uid, entry.st_gid);
  return arrangers;
}

LoginIds LoginIdsOf(uid_t user, gid_t foundBy) {
  LoginIds ids{user, foundBy, {foundBy}};
  const passwd* account = getpwuid(user);
  if (account == nullptr) return ids;
  ids.Group = account->pw_gid;
  for (int count = 16;;) {
    ids.Groups.resize(static_cast<size_t>(count));
    int wanted = count;
    if (getgrouplist(account->pw_name, ids.Group, ids.Groups.data(), &wanted) >= 0) {
      ids.Groups.resize(static_cast<size_t>(wanted));
      return ids;
    }
    count = wanted > count ? wanted : count * 2;
  }
}
