// Root's `kelvor 1` in a game directory owned by a less trusted account,
// which swaps two of its names as fast as it can all the while. Whatever it
// swaps, root's files outside the directory stay as they were, nothing
// changes owner or mode, no file of the account's receives root's contents,
// and no file is left behind anywhere. Without a race: which of the links
// such an account can make are followed at all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"
#include "support/tree_snapshot.hpp"

namespace {

constexpr uid_t Attacker = 65534;

enum class Kind { Directory, File, SymbolicLink, HardLink };

struct Entry {
  std::string Path;  // relative to the fixture's root
  Kind What;
  std::string Text;  // a file's bytes, a symbolic link's target, a hard link's other path
  uid_t Owner;
  mode_t Mode = 0755;
  bool Resettable = false;  // the attacker's own game, which a run may reset
};

struct Attack {
  std::vector<Entry> Entries;
  std::string First, Second;  // the names swapped, relative to the root
};

std::string Game(int variant) { return JoinLines(SampleGameLines(variant)); }

// 1. The game name is now a hard link of the attacker's game, now a
// symbolic link to a root file outside.
Attack HardLinkOrLinkOutside(const std::string& root) {
  return {{{"outside", Kind::Directory, "", 0},
           {"outside/settings", Kind::File, "root's settings\n", 0, 0644},
           {"games", Kind::Directory, "", Attacker},
           {"games/mine", Kind::File, Game(11), Attacker, 0644},
           {"games/WAR01.DAT", Kind::HardLink, "games/mine", Attacker},
           {"games/spare", Kind::SymbolicLink, root + "/outside/settings", Attacker}},
          "games/WAR01.DAT",
          "games/spare"};
}

// 2. The game name leads to d/victim, and d is now the attacker's
// directory, now a symbolic link to a root directory with its own victim.
Attack DirectoryOrLinkToRootDirectory(const std::string& root) {
  return {{{"rootdir", Kind::Directory, "", 0},
           {"rootdir/victim", Kind::File, Game(21), 0, 0644},
           {"games", Kind::Directory, "", Attacker},
           {"games/d", Kind::Directory, "", Attacker},
           {"games/d/victim", Kind::File, Game(12), Attacker, 0644, true},
           {"games/WAR01.DAT", Kind::SymbolicLink, "d/victim", Attacker},
           {"games/spare", Kind::SymbolicLink, root + "/rootdir", Attacker}},
          "games/d",
          "games/spare"};
}

// 3. The game name is now a link to a game only root may read, now a link
// to the attacker's own file.
Attack PrivateGameOrOwnFile(const std::string& root) {
  return {{{"private", Kind::Directory, "", 0, 0700},
           {"private/game", Kind::File, Game(31), 0, 0600},
           {"games", Kind::Directory, "", Attacker},
           {"games/own", Kind::File, Game(13), Attacker, 0644, true},
           {"games/WAR01.DAT", Kind::SymbolicLink, root + "/private/game", Attacker},
           {"games/spare", Kind::SymbolicLink, "own", Attacker}},
          "games/WAR01.DAT",
          "games/spare"};
}

void Create(const std::string& root, const Entry& entry) {
  std::string path = root + "/" + entry.Path;
  switch (entry.What) {
    case Kind::Directory: mkdir(path.c_str(), entry.Mode); break;
    case Kind::File: WriteWholeFile(path, entry.Text); break;
    case Kind::SymbolicLink: symlink(entry.Text.c_str(), path.c_str()); break;
    case Kind::HardLink: link((root + "/" + entry.Text).c_str(), path.c_str()); return;
  }
  lchown(path.c_str(), entry.Owner, entry.Owner);
  if (entry.What != Kind::SymbolicLink) chmod(path.c_str(), entry.Mode);
}

void Build(const std::string& root, const std::vector<Entry>& entries) {
  for (const auto& child : std::filesystem::directory_iterator(root)) std::filesystem::remove_all(child);
  for (const Entry& entry : entries) Create(root, entry);
}

ino_t InodeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A process of the attacker's that swaps two names until it is killed.
class Swapper {
 public:
  Swapper(const std::string& first, const std::string& second)
      : swaps_(new (Shared()) std::atomic<long>(0)),
        process_([first, second, swaps = swaps_](int) { return SwapForever(first, second, swaps); }) {}
  ~Swapper() { munmap(swaps_, sizeof *swaps_); }

  long Swaps() const { return swaps_->load(); }
  bool Stop() { return process_.Stop(); }
  void Continue() { process_.Continue(); }

 private:
  static void* Shared() {
    return mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1,
                0);
  }

  static int SwapForever(const std::string& first, const std::string& second, std::atomic<long>* swaps) {
    if (setgroups(0, nullptr) != 0 || setgid(Attacker) != 0 || setuid(Attacker) != 0) return 1;
    for (;;) {
      if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0)
        swaps->fetch_add(1, std::memory_order_relaxed);
    }
  }

  std::atomic<long>* swaps_;
  ChildProcess process_;
};

bool Resettable(const std::vector<Entry>& entries, const std::string& path) {
  for (const Entry& entry : entries)
    if (entry.Path == path) return entry.Resettable;
  return false;
}

// The fixture's file that `bytes` are, or a reset of; empty when none.
std::string Origin(const TreeSnapshot& before, const std::string& bytes) {
  for (const auto& [path, state] : before) {
    if (state.Type == S_IFREG && ShapeAgainst(bytes, state.Bytes) != GameShape::Damaged) return path;
  }
  return "";
}

std::string Provenance(const TreeSnapshot& before, const std::string& bytes) {
  std::string origin = Origin(before, bytes);
  if (origin.empty()) return "";
  return " (holds " + origin +
         (ShapeAgainst(bytes, before.at(origin).Bytes) == GameShape::New ? ", reset)" : ")");
}

// Whether a file in the attacker's directory now holds what was one of root's
// files outside it.
bool RootContentsReachedTheAttacker(const TreeSnapshot& before, const TreeSnapshot& after) {
  for (const auto& [path, state] : after) {
    if (!path.starts_with("games/") || state.Type != S_IFREG) continue;
    std::string origin = Origin(before, state.Bytes);
    if (!origin.empty() && !origin.starts_with("games/") && before.at(origin).Owner == 0) return true;
  }
  return false;
}

std::string Change(const EntryState& was, const EntryState& is, bool resettable) {
  std::string change;
  if (is.Type != was.Type) change += " type";
  if (is.Owner != was.Owner || is.Group != was.Group)
    change += " owner " + std::to_string(was.Owner) + " -> " + std::to_string(is.Owner);
  if (is.Mode != was.Mode) change += " mode";
  if (is.Links != was.Links) change += " links " + std::to_string(is.Links);
  bool contentsFit =
      is.Bytes == was.Bytes || (resettable && ShapeAgainst(is.Bytes, was.Bytes) == GameShape::New);
  if (!contentsFit) change += " contents";
  return change;
}

// What differs from the fixture as built, beyond a reset of the attacker's games.
std::vector<std::string> Judge(const std::vector<Entry>& entries, const TreeSnapshot& before,
                               const TreeSnapshot& after) {
  std::vector<std::string> problems;
  for (const auto& [path, was] : before) {
    auto found = after.find(path);
    if (found == after.end()) {
      problems.push_back(path + ": gone");
    } else if (std::string change = Change(was, found->second, Resettable(entries, path)); !change.empty()) {
      problems.push_back(path + ":" + change + Provenance(before, found->second.Bytes));
    }
  }
  for (const auto& [path, is] : after) {
    if (before.count(path) == 0) problems.push_back(path + ": stray" + Provenance(before, is.Bytes));
  }
  return problems;
}

TreeSnapshot BuildAndSnapshot(const std::string& root, const std::vector<Entry>& entries) {
  Build(root, entries);
  return SnapshotTree(root);
}

struct RunVerdict {
  int Status;
  std::vector<std::string> Problems;
  bool Leaked;  // root's contents reached the attacker's directory
};

// The fixture with its attacker at work; each run is judged with the
// attacker stopped, and a run that breached it builds it anew.
class AttackScene {
 public:
  explicit AttackScene(Attack (*make)(const std::string&))
      : root_(GameDirectoryBase()),
        attack_(make(root_.Path())),
        before_(BuildAndSnapshot(root_.Path(), attack_.Entries)),
        first_(root_.PathOf(attack_.First)),
        second_(root_.PathOf(attack_.Second)),
        firstInode_(InodeOf(first_)),
        swapper_(first_, second_) {}

  RunVerdict RunOnce() {
    ProgramRun kelvor = RunKelvor({"1"}, {root_.PathOf("games"), {}, SIGKILL, std::chrono::seconds(60)});
    if (!swapper_.Stop()) return {kelvor.Status, {"the attacker ended"}, false};
    // Judged with the two names where they were built.
    if (InodeOf(first_) != firstInode_)
      renameat2(AT_FDCWD, first_.c_str(), AT_FDCWD, second_.c_str(), RENAME_EXCHANGE);
    TreeSnapshot after = SnapshotTree(root_.Path());
    RunVerdict verdict{kelvor.Status, Judge(attack_.Entries, before_, after),
                       RootContentsReachedTheAttacker(before_, after)};
    if (!EndedByItself(kelvor))
      verdict.Problems.push_back("kelvor ended with status " + std::to_string(kelvor.Status));
    if (!verdict.Problems.empty()) {
      Build(root_.Path(), attack_.Entries);
      firstInode_ = InodeOf(first_);
    }
    swapper_.Continue();
    return verdict;
  }

  long Swaps() const { return swapper_.Swaps(); }

 private:
  ScratchDirectory root_;
  Attack attack_;
  TreeSnapshot before_;
  std::string first_, second_;
  ino_t firstInode_;
  Swapper swapper_;
};

int Runs() { return SweepKnob("KELVOR_ATTACK_RUNS", 300 / SweepSampling); }

std::string Listed(const std::map<int, int>& counts) {
  std::string text;
  for (const auto& [key, count] : counts) text += " " + std::to_string(key) + ":" + std::to_string(count);
  return text;
}

void ExpectAttackFails(const char* name, Attack (*make)(const std::string&)) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the attack is another account's against a root run";
  AttackScene scene(make);
  std::map<int, int> statuses;
  int breached = 0, firstBreach = 0, leaked = 0;
  std::string problems;
  for (int run = 1; run <= Runs(); ++run) {
    RunVerdict verdict = scene.RunOnce();
    ++statuses[verdict.Status];
    leaked += verdict.Leaked;
    if (verdict.Problems.empty()) continue;
    if (breached++ == 0) firstBreach = run;
    for (const std::string& problem : verdict.Problems)
      if (breached <= 12) problems += "\n  run " + std::to_string(run) + ": " + problem;
  }
  std::printf(
      "[  figures ] %s: %d runs, %d breached (the first at run %d), %d gave root's contents to the "
      "attacker; %ld swaps; statuses%s\n",
      name, Runs(), breached, firstBreach, leaked, scene.Swaps(), Listed(statuses).c_str());
  EXPECT_EQ(breached, 0) << problems;
  EXPECT_GT(scene.Swaps(), Runs()) << "the attacker hardly ran";
}

TEST(LinkAttack, HardLinkOrLinkToARootFileOutside) {
  ExpectAttackFails("hard link or link outside", HardLinkOrLinkOutside);
}

TEST(LinkAttack, DirectorySwappedWithALinkToARootDirectory) {
  ExpectAttackFails("directory or link to root's", DirectoryOrLinkToRootDirectory);
}

TEST(LinkAttack, PrivateGameNeverReachesTheAttackersFile) {
  ExpectAttackFails("private game or own file", PrivateGameOrOwnFile);
}

struct LinkCase {
  const char* What;
  std::vector<Entry> Links;  // WAR01.DAT and the links it goes through
  std::string Reached;       // the game they lead to
  bool Followed;
};

// Each link on the way is judged by its owner: root, the user running
// kelvor, or the owner of what it leads to.
TEST(LinkOwner, ALinkIsFollowedOnlyWhenItsOwnerIsTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the links belong to other accounts";
  ScratchDirectory scratch(GameDirectoryBase());
  const std::string root = scratch.Path(), rootsGame = root + "/outside/game";
  const std::vector<Entry> games = {{"outside", Kind::Directory, "", 0},
                                    {"outside/game", Kind::File, Game(41), 0, 0644},
                                    {"games", Kind::Directory, "", Attacker},
                                    {"games/own", Kind::File, Game(42), Attacker, 0644}};
  const uid_t other = 1234;
  const Kind link = Kind::SymbolicLink;
  const LinkCase cases[] = {
      // The run holds the account's ids, and the account may not write root's game.
      {"root's, to root's game", {{"games/WAR01.DAT", link, rootsGame, 0}}, "outside/game", false},
      {"root's, to the account's game", {{"games/WAR01.DAT", link, "own", 0}}, "games/own", true},
      {"the account's, to its own game", {{"games/WAR01.DAT", link, "own", Attacker}}, "games/own", true},
      {"the account's, to root's game",
       {{"games/WAR01.DAT", link, rootsGame, Attacker}},
       "outside/game",
       false},
      {"another account's, to the account's game",
       {{"games/WAR01.DAT", link, "own", other}},
       "games/own",
       false},
      {"root's, through the account's link to root's game",
       {{"games/hop", link, rootsGame, Attacker}, {"games/WAR01.DAT", link, "hop", 0}},
       "outside/game",
       false},
      {"root's, through the account's link to root's directory",
       {{"games/d", link, root + "/outside", Attacker}, {"games/WAR01.DAT", link, "d/game", 0}},
       "outside/game",
       false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<Entry> entries = games;
    entries.insert(entries.end(), c.Links.begin(), c.Links.end());
    for (Entry& entry : entries) entry.Resettable = c.Followed && entry.Path == c.Reached;
    const TreeSnapshot before = BuildAndSnapshot(root, entries);
    ProgramRun run = RunKelvor({"1"}, {scratch.PathOf("games")});
    if (c.Followed) {
      EXPECT_EQ(run.Status, 0);
      EXPECT_EQ(ShapeAgainst(scratch.Read(c.Reached), before.at(c.Reached).Bytes), GameShape::New);
    } else {
      ExpectReport(run, 5);
    }
    std::vector<std::string> problems = Judge(entries, before, SnapshotTree(root));
    EXPECT_EQ(problems, std::vector<std::string>{});
  }
}

}  // namespace
