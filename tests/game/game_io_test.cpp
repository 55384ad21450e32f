#include "game/game_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "game/game_state.hpp"
#include "runtime/runtime.hpp"
#include "support/fault_files.hpp"
#include "support/game_fixture.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Game files are named without a directory: the tests run in a scratch one.
class InScratchDirectory {
 public:
  InScratchDirectory() {
    if (getcwd(previous_, sizeof previous_) == nullptr) previous_[0] = '\0';
    EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  ~InScratchDirectory() { EXPECT_EQ(chdir(previous_), 0); }
  const ScratchDirectory& Dir() const { return dir_; }

 private:
  ScratchDirectory dir_;
  char previous_[4096];
};

std::string LoadAndSave(const std::string& bytes) {
  InScratchDirectory here;
  here.Dir().Write("WAR07.DAT", bytes);
  LoadGame(7);
  SaveGame(7);
  return here.Dir().Read("WAR07.DAT");
}

std::vector<std::string> Cut(std::vector<std::string> lines, size_t count) {
  lines.resize(count);
  return lines;
}

TEST(GameIo, LoadFillsEveryField) {
  InScratchDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines()));
  LoadGame(7);
  EXPECT_TRUE(Game.TenThousandMarker);
  EXPECT_TRUE(Game.HundredMarker);
  EXPECT_EQ(Game.StatusBase, 50);
  EXPECT_EQ(Game.PlayerName[0], "Sir Lancelot");
  EXPECT_EQ(Game.PlayerName[4], "Mad Max of the Ea");
  EXPECT_TRUE(Game.PlayerFlag[0]);
  EXPECT_FALSE(Game.PlayerFlag[1]);
  EXPECT_EQ(Game.Counters[3][2], 32767);
  EXPECT_EQ(Game.Counters[5][2], -32768);
  EXPECT_EQ(Game.Counters[5][1], -1500);
  EXPECT_EQ(Game.GameByte, 200);
  EXPECT_EQ(Game.Strength[0], 4);
  EXPECT_EQ(Game.Owner[41], 1);
  EXPECT_EQ(Game.NameSlots[2], "Kublai Khan 0");
  EXPECT_EQ(Game.TailValue, 3);
}

TEST(GameIo, CurrentFileComesBackByteForByte) {
  for (int variant = 0; variant < 7; ++variant) {
    std::string bytes = JoinLines(SampleGameLines(variant));
    EXPECT_EQ(LoadAndSave(bytes), bytes) << variant;
  }
}

TEST(GameIo, SecondLoadLeavesNoTraceOfTheFirst) {
  InScratchDirectory here;
  here.Dir().Write("WAR01.DAT", JoinLines(SampleGameLines(1)));
  here.Dir().Write("WAR02.DAT", JoinLines(Cut(SampleGameLines(2), 123)));
  LoadGame(1);
  LoadGame(2);
  SaveGame(2);
  std::vector<std::string> expected = SampleGameLines(2);
  expected[123] = expected[124] = expected[125] = "NONE";
  expected[126] = "1";
  EXPECT_EQ(here.Dir().Read("WAR02.DAT"), JoinLines(expected));
}

struct ErrorClass {
  const char* name;
  int osError;
  bool shortWrite;
  int expected;
};
constexpr ErrorClass ErrorClasses[] = {
    {"no space", ENOSPC, false, 101},        {"I/O error", EIO, false, 162}, {"permission", EACCES, false, 5},
    {"read-only device", EROFS, false, 150}, {"short write", 0, true, 101},
};

void ResetLikeTheDriver() {
  if (GameFileExists(7)) {
    LoadGame(7);
    SaveGame(7);
  }
  EndProgram(NormalEnd);
}

// A failure at each file operation of the probe, the load and the save in
// turn, of each class: the documented report and status, no stray file,
// and the game as it was (or, once the rename is done, whole and new).
TEST(GameIo, FaultAtEveryFileOperation) {
  const std::string old = JoinLines(SampleGameLines(4));
  InScratchDirectory here;
  ScratchDirectory reports;
  here.Dir().Write("WAR07.DAT", old);
  std::vector<std::string> calls;
  {
    FaultInjectingFiles log;
    if (GameFileExists(7)) {
      LoadGame(7);
      SaveGame(7);
    }
    calls = log.Calls();
  }
  const std::string saved = here.Dir().Read("WAR07.DAT");
  const size_t probeCalls = 3,
               rename = static_cast<size_t>(std::find(calls.begin(), calls.end(), "rename") - calls.begin());
  ASSERT_GT(std::count(calls.begin(), calls.end(), "read"), 4);
  ASSERT_GT(std::count(calls.begin(), calls.end(), "write"), 4);
  for (size_t at = 0; at < calls.size(); ++at) {
    for (const ErrorClass& kind : ErrorClasses) {
      if (kind.shortWrite && calls[at] != "write") continue;
      SCOPED_TRACE(std::to_string(at + 1) + ". call, " + calls[at] + ": " + kind.name);
      here.Dir().Write("WAR07.DAT", old);
      std::string report = reports.PathOf("stdout");
      // A probe whose open fails finds no game; its close's failure is reported.
      bool skipped = at + 1 < probeCalls;
      EXPECT_EXIT(
          {
            SendStandardOutputTo(report);
            FaultInjectingFiles faults({static_cast<int>(at + 1), kind.osError, kind.shortWrite});
            ResetLikeTheDriver();
          },
          testing::ExitedWithCode(skipped ? 0 : kind.expected), "");
      char expected[32];
      std::snprintf(expected, sizeof expected, "Runtime error %03d at ", kind.expected);
      std::string text = ReadWholeFile(report);
      EXPECT_EQ(text.substr(0, skipped ? 0 : 21), skipped ? "" : expected) << text;
      EXPECT_EQ(here.Dir().Read("WAR07.DAT"), at <= rename ? old : saved);
      EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR07.DAT"});
    }
  }
}

// A failed read is reported as itself, also where the empty result it gives
// would fail a range test: the first owner line here starts the second
// buffer of the channel, so the read that fails is the one for that line.
TEST(GameIo, AFailedReadOnAnOwnerLineIsReportedAsItself) {
  std::vector<std::string> lines(127, "0");
  for (int player = 0; player < 6; ++player)
    lines[static_cast<size_t>(FirstPlayerLine - 1 + player * 6)] = "";
  lines[0] = std::string(15, '0');  // lines 1 to 40 make 128 bytes
  for (int territory = 0; territory < 42; ++territory)
    lines[static_cast<size_t>(FirstTerritoryLine + 2 * territory)] = "1";
  InScratchDirectory here;
  ScratchDirectory reports;
  here.Dir().Write("WAR07.DAT", JoinLines(lines));
  ASSERT_EQ(JoinLines(lines).find("\r\n1\r\n"), 128u - 2);
  std::vector<std::string> calls;
  {
    FaultInjectingFiles log;
    LoadGame(7);
    calls = log.Calls();
  }
  auto firstRead = std::find(calls.begin(), calls.end(), "read");
  int secondRead = static_cast<int>(std::find(firstRead + 1, calls.end(), "read") - calls.begin()) + 1;
  std::string report = reports.PathOf("stdout");
  EXPECT_EXIT(
      {
        SendStandardOutputTo(report);
        FaultInjectingFiles faults({secondRead, EIO, false});
        LoadGame(7);
      },
      testing::ExitedWithCode(162), "");
  EXPECT_EQ(ReadWholeFile(report).substr(0, 21), "Runtime error 162 at ");
}

}  // namespace
