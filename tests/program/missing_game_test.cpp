// A game asked for by number that has no file, and a `kelvor 0` that finds
// no game at all, are told on the console, with a hint where a file's name
// differs from a game's only in case. The status stays 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

const std::string Banner = "Kelvor v2.40 by Ashdown";
const std::string NoGame = "kelvor: no game here (no file WAR01.DAT to WAR255.DAT)";

struct MissingCase {
  const char* What;
  const char* Argument;
  std::vector<std::string> Names;  // games made under these names; "name/" a directory, "name>" a link to nothing
  std::vector<std::string> Console;
};

void Make(const ScratchDirectory& dir, const std::string& name) {
  if (name.ends_with("/")) {
    ASSERT_EQ(mkdir(dir.PathOf(name).c_str(), 0755), 0);
  } else if (name.ends_with(">")) {
    ASSERT_EQ(symlink("missing", dir.PathOf(name.substr(0, name.size() - 1)).c_str()), 0);
  } else {
    dir.Write(name, JoinLines(SampleGameLines()));
  }
}

TEST(MissingGame, IsToldWithAHintWhereANameDiffersOnlyInCase) {
  const MissingCase cases[] = {
      {"one game, not there", "7", {"WAR01.DAT"}, {Banner, "WAR07.DAT: no such game here"}},
      {"one game, under a name in small letters", "7", {"war07.dat", "War05.dat"},
       {Banner, "WAR07.DAT: no such game here; war07.dat differs only in case"}},
      {"one game: another game's name is no hint", "7", {"war05.dat"}, {Banner, "WAR07.DAT: no such game here"}},
      {"one game: its own name, a link to nothing, is no hint", "7", {"WAR07.DAT>"},
       {Banner, "WAR07.DAT: no such game here"}},
      {"one game: a directory is no hint", "7", {"war07.dat/"}, {Banner, "WAR07.DAT: no such game here"}},
      {"every game, an empty directory", "0", {}, {Banner, NoGame}},
      {"every game, names in other cases: the lowest game's is named", "0",
       {"war200.dat", "War05.Dat", "wAr09.daT", "notes.txt"},
       {Banner, NoGame + "; War05.Dat differs from WAR05.DAT only in case"}},
      {"every game: names like a game's that are none", "0",
       {"war5.dat", "war005.dat", "war256.dat", "war00.dat", "war+5.dat", "wa05.dat", "WAR05.DAT.bak"},
       {Banner, NoGame}},
      {"every game, one there: nothing told", "0", {"WAR01.DAT", "war05.dat"}, {Banner, "Processing game #1"}},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    for (const std::string& name : c.Names) Make(dir, name);
    ProgramRun run = RunKelvor({c.Argument}, {dir.Path()});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ConsoleLines(run.Err), c.Console);
  }
}

}  // namespace
