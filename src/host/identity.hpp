#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/files.hpp"

// Whose rights a root run uses on the games: never more than the account
// that could have put a game where it is. These are steps of the run, taken
// in order: the game directory's first, then each game's. Each answers the
// ids then held, which the game's take is handed, or why they could not be
// taken; the run must then end. Where the host has no such ids (Windows:
// the process token alone decides), they change nothing.
struct IdsTaken {
  FileFailure Failure = FileFailure::None;
  HeldIds Held;
};

// The ids the process was started with, kept as they are: a tool's, or a
// test's, that takes no step.
HeldIds IdsAsStarted();

// A user with the groups a login of it would hold.
struct AccountIds {
  std::uint32_t User = 0;
  std::uint32_t Group = 0;
  std::vector<std::uint32_t> Groups;
  bool Listed = false;  // from the user database, and so the same for every game of the user
};

// The run's accounts: its own, and each placer's as it was looked up, once
// a run. Owners of a shared directory take turns; each is remembered.
class RunAccounts {
 public:
  RunAccounts() = default;
  RunAccounts(const RunAccounts&) = delete;
  RunAccounts& operator=(const RunAccounts&) = delete;
  ~RunAccounts();

  // Run as root in a game directory another account owns, takes that
  // account's user, group and supplementary groups for good. In a directory
  // of root's that others may write, readies the run to take each game's
  // placer's ids (ActAsPlacerOf). In root's own directory, nothing.
  IdsTaken GiveUpRootForGameDirectory();

  // In a directory of root's that others may write, takes for the game named
  // `name` there the file-system ids of the account that placed it: the
  // owner of its entry (the link that leads to it, or the game itself), with
  // that account's groups; root's own ids for root's games and where nothing
  // is there. Ids already held are kept. Elsewhere, nothing.
  IdsTaken ActAsPlacerOf(std::string_view name);

  // Back to the run's own ids, after the last game.
  IdsTaken ActAsRunner();

  // Placers remembered at once; a run over more looks the oldest up again.
  static constexpr int PlacersKept = 8;

 private:
  // A game's entry as the game directory holds it.
  struct Entry {
    bool Present = false;
    std::uint32_t User = 0;
    std::uint32_t Group = 0;
  };

  FileFailure LookAtEntry(const char* name, Entry& entry);
  const AccountIds* Placer(std::uint32_t user, std::uint32_t group);
  FileFailure Hold(const AccountIds& ids);

  HeldIds held_;
  std::uint32_t heldGroup_ = 0;
  AccountIds runner_;  // root's own, kept where root keeps root
  std::array<AccountIds, PlacersKept> placers_;
  int placersLookedUp_ = 0;
  AccountIds unlisted_;              // a placer without a user-database entry: its game's group, no others
  HostHandle directory_ = NoHandle;  // the game directory, for the run: each game's placer is looked for in it
};
