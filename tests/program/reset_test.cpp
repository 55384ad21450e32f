#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "calendar/calendar.hpp"
#include "calendar/extended.hpp"
#include "calendar/real_text.hpp"
#include "host/clock.hpp"
#include "host/files.hpp"
#include "support/faked_clock.hpp"
#include "support/game_fixture.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/run_window.hpp"
#include "support/scratch_directory.hpp"

namespace {

std::vector<std::string> WithoutLastPlayed(std::vector<std::string> lines) {
  for (int player = 1; player <= 6; ++player) {
    if (LastPlayedIndex(player) < lines.size()) lines[LastPlayedIndex(player)] = "<last played>";
  }
  return lines;
}

ProgramRun RunTimed(const std::vector<std::string>& arguments, const ProgramOptions& options,
                    RunWindow& window) {
  window = RunWindow::Open();
  ProgramRun run = RunKelvor(arguments, options);
  window.Close();
  return run;
}

// The game came back with every line but the six last-played ones as
// `expected`, and those six in the real form, a day before the run.
void ExpectReset(const std::string& bytes, const std::vector<std::string>& expected,
                 const RunWindow& window) {
  std::vector<std::string> lines = SplitLines(bytes);
  ASSERT_EQ(bytes.substr(bytes.size() < 2 ? 0 : bytes.size() - 2), "\r\n");
  EXPECT_EQ(WithoutLastPlayed(lines), WithoutLastPlayed(expected));
  ASSERT_EQ(lines.size(), 127u);
  for (int player = 1; player <= 6; ++player) {
    const std::string& line = lines[LastPlayedIndex(player)];
    std::optional<FileReal> value = TokenToReal(line.substr(line.find_first_not_of(' '))).Value;
    ASSERT_TRUE(value.has_value()) << line;
    EXPECT_EQ(RealText(*value), line);
    EXPECT_TRUE(window.Holds(value->Widen())) << line;
  }
}

bool AllOf(std::string_view text, const char* characters) {
  return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

TEST(Program, ResetsOneGame) {
  ScratchDirectory dir;
  std::vector<std::string> game = SampleGameLines(3);
  dir.Write("WAR07.DAT", JoinLines(game));
  dir.Write("WAR08.DAT", JoinLines(SampleGameLines(8)));
  RunWindow window;
  ProgramRun run = RunTimed({"7"}, {dir.Path(), {}}, window);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "Kelvor v2.40 by Ashdown\r\nProcessing game #7\r\n");
  ExpectReset(dir.Read("WAR07.DAT"), game, window);
  EXPECT_EQ(dir.Read("WAR08.DAT"), JoinLines(SampleGameLines(8)));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR07.DAT", "WAR08.DAT"}));
}

// Midnight, where the readings of a run wrap round: the program reads the
// clock on one side of it or the other, between a reading of the test's
// before it and one after it, and writes a day before what it read.
TEST(Program, ResetsOnEitherSideOfMidnight) {
  if (std::string_view(KELVOR_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime that fakes this target's clock";
  const ClockSample before = {2027, 1, 1, 23, 59, 59, 99}, after = {2027, 1, 2, 0, 0, 0, 1};
  const RunWindow acrossMidnight = {DayBefore(before), DayBefore(after)};
  std::vector<std::string> game = SampleGameLines(3);
  for (const ClockSample& read : {before, ClockSample{2027, 1, 2, 0, 0, 0, 0}}) {
    char moment[32];
    std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d:%02d.%02d", read.Year, read.Month, read.Day,
                  read.Hour, read.Minute, read.Second, read.Hundredths);
    SCOPED_TRACE(moment);
    ScratchDirectory dir;
    dir.Write("WAR07.DAT", JoinLines(game));
    ProgramRun run = RunKelvor({"7"}, {dir.Path(), ClockFrozenAt(moment)});
    EXPECT_EQ(run.Status, 0) << run.Err;
    ExpectReset(dir.Read("WAR07.DAT"), game, acrossMidnight);
    ExpectReset(dir.Read("WAR07.DAT"), game, {DayBefore(read), DayBefore(read)});
  }
}

TEST(Program, ResetsEveryGameInOrder) {
  ScratchDirectory dir;
  for (int game : {200, 3, 1})
    dir.Write(game == 200 ? "WAR200.DAT" : "WAR0" + std::to_string(game) + ".DAT",
              JoinLines(SampleGameLines(game)));
  RunWindow window;
  ProgramRun run = RunTimed({"0"}, {dir.Path(), {}}, window);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err,
            "Kelvor v2.40 by Ashdown\r\nProcessing game #1\r\nProcessing game #3\r\nProcessing game #200\r\n");
  ExpectReset(dir.Read("WAR01.DAT"), SampleGameLines(1), window);
  ExpectReset(dir.Read("WAR03.DAT"), SampleGameLines(3), window);
  ExpectReset(dir.Read("WAR200.DAT"), SampleGameLines(200), window);
}

// Past 2038-01-19, where a 32-bit time ends (a Pi's armhf): a game and its
// directory last changed in 2040 are read, judged and replaced as any
// other, by the program at the system's clock and by its own entry with its
// clock bound past 2038 as well.
TEST(Program, ResetsAGameChangedAfter2038) {
  const timespec in2040[2] = {{.tv_sec = 2214129600, .tv_nsec = 0}, {.tv_sec = 2214129600, .tv_nsec = 0}};
  const ClockSample frozen = {2041, 3, 1, 22, 30, 0, 0};
  for (const bool clockBound : {false, true}) {
    SCOPED_TRACE(clockBound ? "the clock bound to 2041-03-01 22:30" : "the system's clock");
    ScratchDirectory dir;
    const std::vector<std::string> game = SampleGameLines(3);
    dir.Write("WAR07.DAT", JoinLines(game));
    ASSERT_EQ(utimensat(AT_FDCWD, dir.PathOf("WAR07.DAT").c_str(), in2040, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, dir.Path().c_str(), in2040, 0), 0);
    struct stat status {};
    ASSERT_EQ(stat(dir.PathOf("WAR07.DAT").c_str(), &status), 0);
    ASSERT_EQ(status.st_mtim.tv_sec, in2040[1].tv_sec) << "this test's own time is 32 bits";
    std::vector<std::string> frozenKelvor = TargetCommand(KELVOR_FROZEN_BINARY);
    frozenKelvor.push_back("7");
    RunWindow window = RunWindow::Open();
    const ProgramRun run =
        clockBound ? RunProgram(frozenKelvor, {dir.Path(), {"KELVOR_FROZEN_CLOCK=2041-03-01 22:30:00"}})
                   : RunKelvor({"7"}, {dir.Path()});
    window.Close();
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Err, "Kelvor v2.40 by Ashdown\r\nProcessing game #7\r\n");
    ExpectReset(dir.Read("WAR07.DAT"), game,
                clockBound ? RunWindow{DayBefore(frozen), DayBefore(frozen)} : window);
  }
}

std::vector<std::string> Edited(std::vector<std::pair<int, std::string>> edits, size_t cutAfter = 127) {
  std::vector<std::string> lines = SampleGameLines();
  for (auto& [line, text] : edits) lines[static_cast<size_t>(line - 1)] = text;
  lines.resize(cutAfter);
  return lines;
}

std::vector<std::string> Inserted(int beforeLine, const std::string& text) {
  std::vector<std::string> lines = SampleGameLines();
  lines.insert(lines.begin() + beforeLine - 1, text);
  return lines;
}

// Game 5 of a `kelvor 0` run between games 1 and 9. A failing game is left
// byte for byte as it was, the game before it is rewritten, the one after
// it is not looked at.
struct GameCase {
  const char* what;
  std::string bytes;
  int status;
  std::vector<std::string> after;  // for a status of 0: the lines it comes back with
  bool unread = false;             // refused by its size when its name is first looked up
};

void RunGameCase(const GameCase& c) {
  SCOPED_TRACE(c.what);
  ScratchDirectory dir;
  dir.Write("WAR01.DAT", JoinLines(SampleGameLines(1)));
  dir.Write("WAR05.DAT", c.bytes);
  dir.Write("WAR09.DAT", JoinLines(SampleGameLines(9)));
  RunWindow window;
  ProgramRun run = RunTimed({"0"}, {dir.Path(), {}}, window);
  ExpectReset(dir.Read("WAR01.DAT"), SampleGameLines(1), window);
  if (c.status == 0) {
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "");
    ExpectReset(dir.Read("WAR05.DAT"), c.after, window);
    ExpectReset(dir.Read("WAR09.DAT"), SampleGameLines(9), window);
  } else {
    ExpectTold(run, "WAR05.DAT", c.status);
    std::vector<std::string> lines = ConsoleLines(run.Err);
    lines.pop_back();
    std::vector<std::string> shown = {"Kelvor v2.40 by Ashdown", "Processing game #1", "Processing game #5"};
    if (c.unread) shown.pop_back();
    EXPECT_EQ(lines, shown);
    EXPECT_EQ(dir.Read("WAR05.DAT"), c.bytes);
    EXPECT_EQ(dir.Read("WAR09.DAT"), JoinLines(SampleGameLines(9)));
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR01.DAT", "WAR05.DAT", "WAR09.DAT"}));
}

TEST(Program, LoadAndSaveRules) {
  std::vector<std::string> older = Edited({{1, "1105"}}, 126);
  const int firstOwner = FirstTerritoryLine + 1;
  const GameCase cases[] = {
      {"status 10150 comes back as it was", JoinLines(Edited({{1, "10150"}})), 0, Edited({{1, "10150"}})},
      {"status 1105, ending after line 126: 105 and a tail of 99", JoinLines(older), 0,
       Edited({{1, "105"}, {TailLine, "99"}})},
      {"ending after line 123: three NONE slots and a tail of 1", JoinLines(Edited({}, 123)), 0,
       Edited({{124, "NONE"}, {125, "NONE"}, {126, "NONE"}, {TailLine, "1"}})},
      {"flags t, True, F", JoinLines(Edited({{4, "t"}, {10, "True"}, {16, "F"}})), 0,
       Edited({{4, "F"}, {10, "T"}, {16, "F"}})},
      {"a 20-character name keeps its first 17", JoinLines(Edited({{3, "ABCDEFGHIJKLMNOPQRST"}})), 0,
       Edited({{3, "ABCDEFGHIJKLMNOPQ"}})},
      {"12 abc reads 12, $1F reads 31", JoinLines(Edited({{6, "12 abc"}, {7, "$1F"}})), 0,
       Edited({{6, "12"}, {7, "31"}})},
      {"a blank line before a number is skipped", JoinLines(Inserted(GameByteLine, "")), 0, Edited({})},
      {"a blank flag line takes the next line with it: a name is read as a number",
       JoinLines(Edited({{4, ""}})),
       106,
       {}},
      {"12abc", JoinLines(Edited({{6, "12abc"}})), 106, {}},
      {"a counter out of range", JoinLines(Edited({{6, "32768"}})), 201, {}},
      {"owner 0", JoinLines(Edited({{firstOwner, "0"}})), 201, {}},
      {"owner 7", JoinLines(Edited({{firstOwner + 10, "7"}})), 201, {}},
      {"LF-only line ends", JoinLines(SampleGameLines(), "\n"), 201, {}},
      {"cut off among the territories", JoinLines(Edited({}, 70)), 201, {}},
      {"an empty file", "", 201, {}},
  };
  for (const GameCase& c : cases) RunGameCase(c);
}

// A line as long as any can be in a game: a short text's 255 bytes.
std::string Longest(char byte) { return std::string(LongestLineText, byte); }

// Malformed lines of each field kind, and whole files gone wrong: the result
// the channel's rules give each, and the file untouched when it fails.
TEST(Program, MalformedGames) {
  const std::string nul(1, '\0');
  const std::string game = JoinLines(SampleGameLines());
  const int statusLine = 1, nameLine = FirstPlayerLine, flagLine = FirstPlayerLine + 1, counterLine = 6;
  const int firstOwner = FirstTerritoryLine + 1, slotLine = 124;
  const GameCase cases[] = {
      // The status word: an integer, 0 to 65535. A number skips blank lines
      // and blanks before it, so an empty line reads the next line's token.
      {"status: empty", JoinLines(Edited({{statusLine, ""}})), 106, {}},
      {"status: blanks", JoinLines(Edited({{statusLine, "   "}})), 106, {}},
      {"status: 40 digits overflow",
       JoinLines(Edited({{statusLine, "1234567890123456789012345678901234567890"}})),
       106,
       {}},
      {"status: a token keeps its first 32 bytes",
       JoinLines(Edited({{statusLine, std::string(40, '0') + "150"}})), 0, Edited({{statusLine, "0"}})},
      {"status: 65536", JoinLines(Edited({{statusLine, "65536"}})), 201, {}},
      {"status: -1", JoinLines(Edited({{statusLine, "-1"}})), 201, {}},
      {"status: a letter O for a zero", JoinLines(Edited({{statusLine, "1O5"}})), 106, {}},
      {"status: binary bytes", JoinLines(Edited({{statusLine, "\x80\xfe"}})), 106, {}},
      {"status: a NUL ends the token", JoinLines(Edited({{statusLine, "1" + nul + "5"}})), 0,
       Edited({{statusLine, "1"}})},
      {"status: a line of digits", JoinLines(Edited({{statusLine, Longest('7')}})), 106, {}},
      // An end mark stops every read as the file's end would, up to a flag,
      // which takes it as its letter.
      {"status: an end mark inside: the lines shift", JoinLines(Edited({{statusLine, "1\0325"}})), 106, {}},
      // The timeclock: a real.
      {"timeclock: empty, the name below is read as a real",
       JoinLines(Edited({{TimeclockLine, ""}})),
       106,
       {}},
      {"timeclock: 1.2.3", JoinLines(Edited({{TimeclockLine, "1.2.3"}})), 106, {}},
      {"timeclock: 1E", JoinLines(Edited({{TimeclockLine, "1E"}})), 106, {}},
      {"timeclock: binary bytes", JoinLines(Edited({{TimeclockLine, "\x80\xff"}})), 106, {}},
      {"timeclock: too large for the file", JoinLines(Edited({{TimeclockLine, " 1.0E+0039"}})), 205, {}},
      {"timeclock: 70 digits, the first 64 too large",
       JoinLines(Edited({{TimeclockLine, std::string(70, '9')}})),
       205,
       {}},
      // A name: the line's first 17 bytes, whatever they are, up to a CR.
      {"name: a line as long as any", JoinLines(Edited({{nameLine, Longest('A')}})), 0,
       Edited({{nameLine, std::string(17, 'A')}})},
      {"name: binary bytes", JoinLines(Edited({{nameLine, "\x01\x7f\x80\xff"}})), 0,
       Edited({{nameLine, "\x01\x7f\x80\xff"}})},
      {"name: a NUL is a byte like any other", JoinLines(Edited({{nameLine, "ab" + nul + "cd"}})), 0,
       Edited({{nameLine, "ab" + nul + "cd"}})},
      {"name: an end mark ends what is read, the rest of the line is the flag",
       JoinLines(Edited({{nameLine, "Sir\x1aLancelot"}})),
       106,
       {}},
      {"name: a CR without LF splits the line", JoinLines(Edited({{nameLine, "Sir\rLancelot"}})), 106, {}},
      // A flag: one byte, T or anything else.
      {"flag: a binary byte is false", JoinLines(Edited({{flagLine, "\xff"}})), 0, Edited({{flagLine, "F"}})},
      {"flag: a NUL is false", JoinLines(Edited({{flagLine, nul}})), 0, Edited({{flagLine, "F"}})},
      // 16-bit numbers.
      {"counter: -32769", JoinLines(Edited({{counterLine, "-32769"}})), 201, {}},
      {"counter: 99999999999 overflows", JoinLines(Edited({{counterLine, "99999999999"}})), 106, {}},
      {"counter: $FFFF is 65535", JoinLines(Edited({{counterLine, "$FFFF"}})), 201, {}},
      {"counter: $FFFFFFFF is -1", JoinLines(Edited({{counterLine, "$FFFFFFFF"}})), 0,
       Edited({{counterLine, "-1"}})},
      {"game byte: 256", JoinLines(Edited({{GameByteLine, "256"}})), 201, {}},
      {"owner: a word", JoinLines(Edited({{firstOwner, "x"}})), 201, {}},
      {"name slot: binary bytes", JoinLines(Edited({{slotLine, "\x80\x1b[2J"}})), 0,
       Edited({{slotLine, "\x80\x1b[2J"}})},
      {"tail: 32768", JoinLines(Edited({{TailLine, "32768"}})), 201, {}},
      {"tail: a word", JoinLines(Edited({{TailLine, "x"}})), 106, {}},
      // Whole files.
      {"what follows the last line is ignored, up to the size of any game",
       game + std::string(static_cast<size_t>(MostGameFileBytes) - game.size(), 'x'), 0, Edited({})},
      // Larger than any game: refused by its size, unread.
      {"a byte more than any game",
       game + std::string(static_cast<size_t>(MostGameFileBytes) + 1 - game.size(), 'x'), 201, {}, true},
      {"5 MB of NULs", std::string(5'000'000, '\0'), 201, {}, true},
      {"an end mark before the first line: the lines shift", "\x1a" + game, 106, {}},
      {"the last line without its line end", game.substr(0, game.size() - 2), 0, Edited({})},
  };
  for (const GameCase& c : cases) RunGameCase(c);
}

TEST(Program, ReadOnlyGameIsRefusedEvenForRoot) {
  ScratchDirectory dir;
  dir.Write("WAR05.DAT", JoinLines(SampleGameLines(5)));
  chmod(dir.PathOf("WAR05.DAT").c_str(), 0444);
  ProgramRun run = RunKelvor({"5"}, {dir.Path(), {}});
  ExpectReport(run, 5);
  EXPECT_EQ(dir.Read("WAR05.DAT"), JoinLines(SampleGameLines(5)));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR05.DAT"});
}

// Only a game that is not there is skipped: anything else in its place that
// cannot be a game stops the run, the games before it done.
TEST(Program, DirectoryNamedLikeAGameIsRefused) {
  ScratchDirectory dir;
  dir.Write("WAR04.DAT", JoinLines(SampleGameLines(4)));
  ASSERT_EQ(mkdir(dir.PathOf("WAR05.DAT").c_str(), 0755), 0);
  dir.Write("WAR06.DAT", JoinLines(SampleGameLines(6)));
  RunWindow window;
  ProgramRun run = RunTimed({"0"}, {dir.Path(), {}}, window);
  ExpectReport(run, 5);
  EXPECT_EQ(ConsoleLines(run.Err),
            (std::vector<std::string>{"Kelvor v2.40 by Ashdown", "Processing game #4",
                                      "WAR05.DAT: access denied: it is not a regular file; move it away (error 5)"}));
  ExpectReset(dir.Read("WAR04.DAT"), SampleGameLines(4), window);
  EXPECT_EQ(dir.Read("WAR06.DAT"), JoinLines(SampleGameLines(6)));
}

TEST(Program, SymbolicLinkStaysAndItsTargetIsRewritten) {
  ScratchDirectory dir;
  ASSERT_EQ(mkdir(dir.PathOf("store").c_str(), 0755), 0);
  dir.Write("store/game7", JoinLines(SampleGameLines(7)));
  ASSERT_EQ(symlink("store/game7", dir.PathOf("WAR07.DAT").c_str()), 0);
  RunWindow window;
  ProgramRun run = RunTimed({"7"}, {dir.Path(), {}}, window);
  EXPECT_EQ(run.Status, 0);
  struct stat status;
  ASSERT_EQ(lstat(dir.PathOf("WAR07.DAT").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ExpectReset(dir.Read("store/game7"), SampleGameLines(7), window);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR07.DAT", "store"}));
}

// A save killed at any file operation leaves the game whole, old or new, and
// at most its hidden replacement beside it, which the next run removes.
TEST(Program, AKillAtAnyMomentLeavesTheGameWhole) {
  const std::string old = JoinLines(SampleGameLines(7));
  long operations = 0;
  {
    ScratchDirectory dir;
    dir.Write("WAR07.DAT", old);
    std::string log = dir.PathOf("operations.log");
    RunKelvor({"7"}, {dir.Path(), {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SHIM_LOG=" + log}});
    std::string counted = dir.Read("operations.log");
    operations = static_cast<long>(std::count(counted.begin(), counted.end(), '\n'));
  }
  ASSERT_GT(operations, 20);
  int killedWithLeftover = 0, killedAfterTheRename = 0;
  for (long at = 1; at <= operations; ++at) {
    SCOPED_TRACE("killed at operation " + std::to_string(at));
    ScratchDirectory dir;
    dir.Write("WAR07.DAT", old);
    RunWindow window;
    ProgramRun killed = RunTimed(
        {"7"},
        {dir.Path(),
         {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SIGNAL=9", "KELVOR_FAULT_AT=" + std::to_string(at)}},
        window);
    EXPECT_EQ(killed.Status, 128 + 9);
    std::string after = dir.Read("WAR07.DAT");
    if (after != old) {
      ++killedAfterTheRename;
      ExpectReset(after, SampleGameLines(7), window);
    }
    std::vector<std::string> names = dir.Names();
    std::vector<std::string> left;
    for (const std::string& name : names) {
      if (name != "WAR07.DAT") left.push_back(name);
    }
    ASSERT_LE(left.size(), 1u);
    if (left.empty()) continue;
    std::string_view name = left[0];
    EXPECT_TRUE(name.starts_with(".WAR07.DAT.kelvor-") && name.size() == 24 &&
                AllOf(name.substr(18), "abcdefghijklmnopqrstuvwxyz012345"))
        << name;
    ++killedWithLeftover;
    ProgramRun next = RunTimed({"0"}, {dir.Path(), {}}, window);
    EXPECT_EQ(next.Status, 0);
    EXPECT_EQ(next.Err, "Kelvor v2.40 by Ashdown\r\nProcessing game #7\r\n");
    ExpectReset(dir.Read("WAR07.DAT"), SampleGameLines(7), window);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR07.DAT"});
  }
  EXPECT_GT(killedWithLeftover, 0);
  EXPECT_GT(killedAfterTheRename, 0);
}

// What a dead run left beside its game is removed; a live run's file, held
// locked while it is written, stays, and so does every name of another form,
// and one whose game is not there: it may be the only game left.
TEST(Program, OnlyTheReplacementsOfDeadRunsAreRemoved) {
  ScratchDirectory dir;
  dir.Write("WAR07.DAT", JoinLines(SampleGameLines(7)));
  dir.Write("WAR04.DAT", JoinLines(SampleGameLines(4)));
  const std::vector<std::string> kept = {".WAR07.DAT.kelvor-abc",    ".WAR07.DAT.kelvor-ABCDEF",
                                         ".WAR07.DAT.kelvor-live01", "WAR07.DAT.kelvor-abcdef",
                                         ".notes.kelvor-abcde9",     ".WAR03.DAT.kelvor-kept03"};
  for (const std::string& name : kept) dir.Write(name, "x");
  dir.Write(".WAR07.DAT.kelvor-dead01", "partial");
  dir.Write(".WAR04.DAT.kelvor-dead02", "partial");
  int live = open(dir.PathOf(".WAR07.DAT.kelvor-live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  ProgramRun run = RunKelvor({"7"}, {dir.Path(), {}});
  close(live);
  EXPECT_EQ(run.Status, 0) << run.Out;
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"WAR04.DAT", "WAR07.DAT"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Names(), expected);
}

// The tests run as root, who may write anywhere: the refusal of a directory
// the user may not write, or may write but not read (and so never sync),
// shows only for an ordinary user. Either is found before anything is done.
TEST(Program, ADirectoryThatCannotBeWrittenOrReadIsRefused) {
  for (mode_t mode : {mode_t{0555}, mode_t{0300}}) {
    SCOPED_TRACE(mode);
    ScratchDirectory dir;
    ASSERT_EQ(mkdir(dir.PathOf("games").c_str(), 0755), 0);
    std::string games = dir.PathOf("games");
    dir.Write("games/WAR05.DAT", JoinLines(SampleGameLines(5)));
    chmod(dir.PathOf("games/WAR05.DAT").c_str(), 0666);
    // A copy beside the game, run by a relative name, so that the user need
    // not reach the build directory.
    dir.Write("games/kelvor", ReadWholeFile(KELVOR_BINARY));
    chmod(dir.PathOf("games/kelvor").c_str(), 0755);
    std::vector<std::string> command = TargetCommand("./kelvor");
    command.push_back("5");
    if (getuid() == 0) {
      command = AsNobody(command);
      ASSERT_EQ(chown(games.c_str(), 65534, 65534), 0);
    }
    chmod(games.c_str(), mode);
    ProgramRun run = RunProgram(command, {games, {}});
    chmod(games.c_str(), 0755);
    ExpectReport(run, 5);
    EXPECT_EQ(dir.Read("games/WAR05.DAT"), JoinLines(SampleGameLines(5)));
    EXPECT_EQ(ScratchDirectory::NamesIn(games), (std::vector<std::string>{"WAR05.DAT", "kelvor"}));
  }
}

}  // namespace
