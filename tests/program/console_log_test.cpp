// The console of the built program as a record: a log that nightly runs
// append to, and the typescript of a terminal session.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/game_set.hpp"
#include "support/run_program.hpp"

namespace {

const std::string Banner = "Kelvor v2.40 by Ashdown";

std::vector<std::string> LinesOf(const std::string& log) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(log.substr(start, end - start));
  return lines;
}

// Three nights, the second stopped by an error after game 4: each night's
// banner and each game's progress stand on lines of their own, and nothing
// but whole lines is written.
TEST(ConsoleLog, NightlyRunsAppendOneLineForEachGame) {
  GameSet games({1, 3, 4, 6});
  const std::string kelvor = KelvorCommandLine("0 2>>kelvor-console.log >>kelvor-errors.log");
  ProgramRun nights = RunProgram(
      {"sh", "-c", kelvor + "; mkdir WAR05.DAT; " + kelvor + "; rmdir WAR05.DAT; " + kelvor}, {games.Path()});
  EXPECT_EQ(nights.Status, 0);
  const std::string log = ReadWholeFile(games.Path() + "/kelvor-console.log");
  ASSERT_TRUE(log.ends_with("\r\n"));
  std::vector<std::string> bannersAndGames;
  for (const std::string& line : LinesOf(log)) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a line end on its own in [" << line << "]";
    if (line.find("Processing game") != std::string::npos || line.find("Kelvor") != std::string::npos)
      bannersAndGames.push_back(line);
  }
  EXPECT_EQ(bannersAndGames, (std::vector<std::string>{
                                 Banner, "Processing game #1", "Processing game #3", "Processing game #4",
                                 "Processing game #6",  // the first night
                                 Banner, "Processing game #1", "Processing game #3", "Processing game #4",
                                 Banner, "Processing game #1", "Processing game #3", "Processing game #4",
                                 "Processing game #6"}));
}

// Both streams in one log, as an event script may keep them: the report
// stands on a line of its own, between the progress it stopped and its words.
TEST(ConsoleLog, OneLogOfBothStreamsKeepsTheReportOnALineOfItsOwn) {
  GameSet games({1, 4});
  ASSERT_EQ(mkdir((games.Path() + "/WAR05.DAT").c_str(), 0755), 0);
  ProgramRun run = RunProgram({"sh", "-c", KelvorCommandLine("0 >>kelvor.log 2>&1")}, {games.Path()});
  EXPECT_EQ(run.Status, 5);
  std::vector<std::string> lines = LinesOf(ReadWholeFile(games.Path() + "/kelvor.log"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
            (std::vector<std::string>{Banner, "Processing game #1", "Processing game #4"}));
  EXPECT_TRUE(lines[3].starts_with("Runtime error 005 at ")) << lines[3];
  EXPECT_EQ(lines[4], "WAR05.DAT: access denied: it is not a regular file; move it away (error 5)");
}

// A terminal session recorded by script(1): every game's progress is whole
// in it, each taking the last one's place on the terminal.
TEST(ConsoleLog, ATypescriptHoldsEveryGamesProgressWhole) {
  GameSet games({1, 3, 200});
  ProgramRun run = RunProgram({"script", "-qec", KelvorCommandLine("0"), "typescript"},
                              {games.Path(), {"TERM=xterm"}});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::string typescript = ReadWholeFile(games.Path() + "/typescript");
  EXPECT_NE(typescript.find("Kelvor v2.40 by Ashdown\r"), std::string::npos) << typescript;
  EXPECT_NE(typescript.find("\rProcessing game #1\rProcessing game #3\rProcessing game #200\r"), std::string::npos)
      << typescript;
  for (int game : games.Games()) EXPECT_EQ(games.ShapeOf(game), GameShape::New) << game;
}

}  // namespace
