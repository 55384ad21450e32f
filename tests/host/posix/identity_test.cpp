// The run's steps between accounts, against a double of the kernel's ids,
// the user database and the game directory: which ids each game is handled
// with, how often an account is looked up, and when root is not given up.
#include "host/identity.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/posix/file_calls.hpp"
#include "host/posix/identity_calls.hpp"

namespace {

struct Account {
  const char* Name;
  gid_t Group;
  std::vector<gid_t> Groups;
};

// What the double's kernel holds, and what its user database and game directory list.
struct World {
  uid_t User = 0, EffectiveUser = 0, SavedUser = 0, FileSystemUser = 0;
  gid_t Group = 0, EffectiveGroup = 0, SavedGroup = 0, FileSystemGroup = 0;
  std::vector<gid_t> Groups = {0};
  // A supplementary group the kernel keeps whatever the process asks for.
  std::vector<gid_t> KeptGroups;
  std::map<uid_t, Account> Accounts;
  int Lookups = 0;
  struct stat Directory = {};
  std::map<std::string, struct stat> Entries;
};

World world;
constexpr int DirectoryHandle = 99;

bool Privileged() { return world.EffectiveUser == 0; }

std::vector<gid_t> WithKept(std::vector<gid_t> groups) {
  groups.insert(groups.end(), world.KeptGroups.begin(), world.KeptGroups.end());
  return groups;
}

// Only the calls the steps make; a file-system id no account has changes nothing.
void BindTheDouble() {
  IdCalls.UserEntry.Function = [](uid_t user, passwd* entry, char*, size_t, passwd** found) {
    ++world.Lookups;
    auto account = world.Accounts.find(user);
    *found = nullptr;
    if (account == world.Accounts.end()) return 0;
    *entry = {};
    entry->pw_name = const_cast<char*>(account->second.Name);
    entry->pw_uid = user;
    entry->pw_gid = account->second.Group;
    *found = entry;
    return 0;
  };
  IdCalls.LoginGroups.Function = [](const char* name, gid_t, gid_t* groups, int* count) {
    for (const auto& [user, account] : world.Accounts) {
      if (std::strcmp(account.Name, name) != 0) continue;
      int needed = static_cast<int>(account.Groups.size());
      bool fits = needed <= *count;
      if (fits) std::copy(account.Groups.begin(), account.Groups.end(), groups);
      *count = needed;
      return fits ? needed : -1;
    }
    return -1;
  };
  IdCalls.SetGroups.Function = [](size_t count, const gid_t* groups) {
    if (!Privileged()) return -1;
    world.Groups = WithKept({groups, groups + count});
    return 0;
  };
  IdCalls.HeldGroups.Function = [](int count, gid_t* groups) {
    int held = static_cast<int>(world.Groups.size());
    if (count == 0) return held;
    std::copy(world.Groups.begin(), world.Groups.end(), groups);
    return held;
  };
  IdCalls.SetGroup.Function = [](gid_t group) {
    if (!Privileged()) return -1;
    world.Group = world.EffectiveGroup = world.SavedGroup = world.FileSystemGroup = group;
    return 0;
  };
  IdCalls.SetUser.Function = [](uid_t user) {
    if (!Privileged()) return -1;
    world.User = world.EffectiveUser = world.SavedUser = world.FileSystemUser = user;
    return 0;
  };
  IdCalls.SetEffectiveGroup.Function = [](gid_t group) {
    if (!Privileged()) return -1;
    world.EffectiveGroup = world.FileSystemGroup = group;
    return 0;
  };
  IdCalls.SetFileSystemUser.Function = [](uid_t user) {
    int held = static_cast<int>(world.FileSystemUser);
    if (user != static_cast<uid_t>(-1) && Privileged()) world.FileSystemUser = user;
    return held;
  };
  IdCalls.SetFileSystemGroup.Function = [](gid_t group) {
    int held = static_cast<int>(world.FileSystemGroup);
    if (group != static_cast<gid_t>(-1) && Privileged()) world.FileSystemGroup = group;
    return held;
  };
  IdCalls.HeldUsers.Function = [](uid_t* real, uid_t* effective, uid_t* saved) {
    *real = world.User, *effective = world.EffectiveUser, *saved = world.SavedUser;
    return 0;
  };
  IdCalls.HeldGroupIds.Function = [](gid_t* real, gid_t* effective, gid_t* saved) {
    *real = world.Group, *effective = world.EffectiveGroup, *saved = world.SavedGroup;
    return 0;
  };
  IdCalls.EffectiveUser.Function = [] { return world.EffectiveUser; };
  IdCalls.EffectiveGroup.Function = [] { return world.EffectiveGroup; };
  FileCalls.OpenAt.Function = [](int, const char*, int, mode_t) { return DirectoryHandle; };
  FileCalls.Fstat.Function = [](int, struct stat* status) {
    *status = world.Directory;
    return 0;
  };
  FileCalls.FstatAt.Function = [](int, const char* name, struct stat* status) {
    auto entry = world.Entries.find(name);
    if (entry == world.Entries.end()) {
      errno = ENOENT;
      return -1;
    }
    *status = entry->second;
    return 0;
  };
  FileCalls.Close.Function = [](int) { return 0; };
}

struct stat Owned(uid_t user, gid_t group, mode_t mode) {
  struct stat status = {};
  status.st_uid = user;
  status.st_gid = group;
  status.st_mode = mode;
  return status;
}

constexpr uid_t Alice = 1001, Bob = 1002, Unlisted = 4242;

class Identity : public testing::Test {
 protected:
  void SetUp() override {
    world = {};
    world.Accounts = {{Alice, {"alice", 100, {100, 27}}}, {Bob, {"bob", 200, {200}}}};
    world.Directory = Owned(0, 0, S_IFDIR | 01777);
    BindTheDouble();
  }
  void TearDown() override {
    IdCalls = SystemIdentityCalls;
    FileCalls = SystemFileCalls;
  }

  // The game of that name, placed by `user` in `group`.
  static void Place(const char* name, uid_t user, gid_t group) {
    world.Entries[name] = Owned(user, group, S_IFREG | 0644);
  }

  // The file-system ids and groups the kernel holds.
  static std::string Held() {
    std::string held = std::to_string(world.FileSystemUser) + ":" + std::to_string(world.FileSystemGroup);
    std::vector<gid_t> groups = world.Groups;
    std::sort(groups.begin(), groups.end());
    for (gid_t group : groups) held += " " + std::to_string(group);
    return held;
  }
};

// Owners of a shared directory taking turns: each game is handled as its
// own placer, each account looked up once, root's games as root.
TEST_F(Identity, OwnersTakingTurnsAreEachHandledAsThemselvesAndLookedUpOnce) {
  const struct {
    const char* Name;
    uid_t Owner;
    gid_t Group;
    const char* Held;
  } games[] = {
      {"WAR01.DAT", Alice, 100, "1001:100 27 100"}, {"WAR02.DAT", Bob, 200, "1002:200 200"},
      {"WAR03.DAT", Alice, 100, "1001:100 27 100"}, {"WAR04.DAT", 0, 0, "0:0 0"},
      {"WAR05.DAT", Bob, 200, "1002:200 200"},
  };
  for (const auto& game : games) Place(game.Name, game.Owner, game.Group);
  RunAccounts accounts;
  IdsTaken started = accounts.GiveUpRootForGameDirectory();
  ASSERT_EQ(started.Failure, FileFailure::None);
  EXPECT_EQ(started.Held.For, ActingFor::EachPlacer);
  for (const auto& game : games) {
    SCOPED_TRACE(game.Name);
    IdsTaken placer = accounts.ActAsPlacerOf(game.Name);
    ASSERT_EQ(placer.Failure, FileFailure::None);
    EXPECT_EQ(placer.Held.User, game.Owner);
    EXPECT_EQ(Held(), game.Held);
  }
  EXPECT_EQ(world.Lookups, 2);
  EXPECT_EQ(accounts.ActAsRunner().Held.User, 0u);
  EXPECT_EQ(Held(), "0:0 0");
}

// An owner the user database does not list has no groups but its game's,
// which may differ from one game to the next.
TEST_F(Identity, AnUnlistedOwnerTakesEachGamesGroup) {
  Place("WAR01.DAT", Unlisted, 300);
  Place("WAR02.DAT", Unlisted, 301);
  RunAccounts accounts;
  ASSERT_EQ(accounts.GiveUpRootForGameDirectory().Failure, FileFailure::None);
  ASSERT_EQ(accounts.ActAsPlacerOf("WAR01.DAT").Failure, FileFailure::None);
  EXPECT_EQ(Held(), "4242:300");
  ASSERT_EQ(accounts.ActAsPlacerOf("WAR02.DAT").Failure, FileFailure::None);
  EXPECT_EQ(Held(), "4242:301");
  EXPECT_EQ(world.Lookups, 1);
}

// Ids the kernel did not take are never held as if it had.
TEST_F(Identity, APlacersIdsTheKernelRefusesEndTheRun) {
  Place("WAR01.DAT", Alice, 100);
  RunAccounts accounts;
  ASSERT_EQ(accounts.GiveUpRootForGameDirectory().Failure, FileFailure::None);
  IdCalls.SetFileSystemUser.Function = [](uid_t) { return static_cast<int>(world.FileSystemUser); };
  EXPECT_EQ(accounts.ActAsPlacerOf("WAR01.DAT").Failure, FileFailure::PlacerIdsNotTaken);
}

// In another account's directory root is given up for good, groups too:
// a supplementary group the kernel kept is root not given up.
TEST_F(Identity, RootIsGivenUpForTheDirectorysOwnerWithAllItsGroups) {
  const struct {
    const char* What;
    std::vector<gid_t> Kept;
    FileFailure Expected;
  } cases[] = {
      {"every group given up", {}, FileFailure::None},
      {"a group kept", {0}, FileFailure::RootNotGivenUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    SetUp();
    world.Directory = Owned(Alice, 100, S_IFDIR | 0755);
    world.KeptGroups = c.Kept;
    RunAccounts accounts;
    IdsTaken taken = accounts.GiveUpRootForGameDirectory();
    EXPECT_EQ(taken.Failure, c.Expected);
    EXPECT_EQ(taken.Held.For, ActingFor::DirectoryOwner);
    EXPECT_EQ(taken.Held.User, Alice);
    EXPECT_EQ(world.EffectiveUser, Alice);
  }
}

}  // namespace
