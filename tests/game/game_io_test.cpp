#include "game/game_io.hpp"

#include <gtest/gtest.h>

#include "game/game_state.hpp"
#include "support/game_directory.hpp"
#include "support/game_fixture.hpp"

namespace {

std::string LoadAndSave(const std::string& bytes) {
  InGameDirectory here;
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
  InGameDirectory here;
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
  InGameDirectory here;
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

}  // namespace
