#include "game/game_io.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>

#include "game/game_state.hpp"
#include "game/load_trace.hpp"
#include "host/identity.hpp"
#include "runtime/runtime.hpp"
#include "support/game_directory.hpp"
#include "support/game_fixture.hpp"

namespace {

std::string LoadAndSave(const std::string& bytes) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", bytes);
  HeldGame held;
  GameState record;
  EXPECT_FALSE(LoadGame(7, IdsAsStarted(), held, record));
  EXPECT_FALSE(SaveGame(7, IdsAsStarted(), held, record).Failed);
  return here.Dir().Read("WAR07.DAT");
}

std::vector<std::string> Cut(std::vector<std::string> lines, size_t count) {
  lines.resize(count);
  return lines;
}

TEST(GameIo, LoadFillsEveryField) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines()));
  HeldGame held;
  GameState record;
  ASSERT_FALSE(LoadGame(7, IdsAsStarted(), held, record));
  EXPECT_TRUE(record.TenThousandMarker);
  EXPECT_TRUE(record.HundredMarker);
  EXPECT_EQ(record.StatusBase, 50);
  EXPECT_EQ(record.PlayerName[0], "Sir Lancelot");
  EXPECT_EQ(record.PlayerName[4], "Mad Max of the Ea");
  EXPECT_TRUE(record.PlayerFlag[0]);
  EXPECT_FALSE(record.PlayerFlag[1]);
  EXPECT_EQ(record.Counters[3][2], 32767);
  EXPECT_EQ(record.Counters[5][2], -32768);
  EXPECT_EQ(record.Counters[5][1], -1500);
  EXPECT_EQ(record.GameByte, 200);
  EXPECT_EQ(record.Strength[0], 4);
  EXPECT_EQ(record.Owner[41], 1);
  EXPECT_EQ(record.NameSlots[2], "Kublai Khan 0");
  EXPECT_EQ(record.TailValue, 3);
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
  HeldGame first, second;
  GameState record;
  ASSERT_FALSE(LoadGame(1, IdsAsStarted(), first, record));
  ASSERT_FALSE(LoadGame(2, IdsAsStarted(), second, record));
  ASSERT_FALSE(SaveGame(2, IdsAsStarted(), second, record).Failed);
  std::vector<std::string> expected = SampleGameLines(2);
  expected[123] = expected[124] = expected[125] = "NONE";
  expected[126] = "1";
  EXPECT_EQ(here.Dir().Read("WAR02.DAT"), JoinLines(expected));
}

// A load that fails comes back as one failure: its number, the host's cause
// where the host gave one, the game, the source place of the field's check,
// and the field with where in the file it stood; the words come from it.
TEST(GameIo, EachFailingFieldKindComesBackAsItsFailure) {
  struct Case {
    const char* What;
    std::vector<std::pair<size_t, std::string>> Lines;  // 0-based line, its text
    size_t Keep;                                        // lines kept; 0: all
    std::uint8_t Number;
    int Field;
    const char* Words;
  } cases[] = {
      {"a malformed whole number", {{5, "12abc"}}, 0, 106, 6,
       "line 6: player 1's counter 1 must be a whole number, not \"12abc\""},
      {"a malformed real", {{1, "1.2.3"}}, 0, 106, 2, "line 2: the timeclock must be a number, not \"1.2.3\""},
      {"a blank flag line shifts the lines: a name is read as a number", {{3, ""}}, 0, 106, 8,
       "line 9: player 1's counter 3 must be a whole number, not \"Genghis\""},
      {"a number out of range", {{6, "40000"}}, 0, 201, 7,
       "line 7: player 1's counter 2 must be from -32768 to 32767, not \"40000\""},
      {"a word where an owner is: its range fails first", {{40, "x"}}, 0, 201, 41,
       "line 41: the owner of territory 1 (Afghanistan) must be a whole number from 1 to 6, not \"x\""},
      {"a real too large", {{4, "1E4998"}}, 0, 205, 5,
       "line 5: player 1's last-played moment is too large a number for the game: \"1E4998\""},
      {"the file cut among the players", {}, 8, 201, 0, "the file ends after line 8, before player 2's name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> lines = SampleGameLines();
    for (const auto& [at, text] : c.Lines) lines[at] = text;
    if (c.Keep != 0) lines.resize(c.Keep);
    InGameDirectory here;
    here.Dir().Write("WAR07.DAT", JoinLines(lines));
    HeldGame held;
    GameState record;
    GameFailure failed = LoadGame(7, IdsAsStarted(), held, record);
    EXPECT_EQ(failed.Number, c.Number);
    EXPECT_EQ(failed.Cause, FileFailure::None);
    EXPECT_EQ(failed.Game, 7);
    EXPECT_FALSE(failed.AtTheEnd);
    if (c.Field != 0) {
      EXPECT_EQ(failed.Load.Field, c.Field);
    }
    EXPECT_EQ(LoadFaultWords(failed).View(), c.Words);
  }
}

// A failure the host answers keeps the host's cause, and its place is the
// check's in game_io.cpp: a file that is not there when the load opens it.
TEST(GameIo, AFailureOfTheHostKeepsItsCause) {
  InGameDirectory here;
  HeldGame held;
  GameState record;
  GameFailure failed = LoadGame(9, IdsAsStarted(), held, record);
  EXPECT_EQ(failed.Number, 2);
  EXPECT_EQ(failed.Cause, FileFailure::NoSuchFile);
  EXPECT_EQ(failed.Game, 9);
  EXPECT_STREQ(SourceFileName(failed.Place.file_name()), "game_io.cpp");
  EXPECT_EQ(LoadFaultWords(failed).View(), "");
}

// The existence probe answers presence, absence, or its failure with the
// game and the host's cause: a directory in a game's place is no game.
TEST(GameFile, TheProbeAnswersWhetherTheGameIsThereOrWhyItCannotTell) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines()));
  std::filesystem::create_directory(here.Dir().PathOf("WAR08.DAT"));
  HeldGame seven, nine, eight;
  Presence there = GameFileExists(7, IdsAsStarted(), seven);
  EXPECT_TRUE(there.Present);
  EXPECT_FALSE(there.Failed);
  Presence missing = GameFileExists(9, IdsAsStarted(), nine);
  EXPECT_FALSE(missing.Present);
  EXPECT_FALSE(missing.Failed);
  Presence directory = GameFileExists(8, IdsAsStarted(), eight);
  EXPECT_FALSE(directory.Present);
  EXPECT_EQ(directory.Failed.Number, 5);
  EXPECT_EQ(directory.Failed.Cause, FileFailure::NotARegularFile);
  EXPECT_EQ(directory.Failed.Game, 8);
  EXPECT_STREQ(SourceFileName(directory.Failed.Place.file_name()), "game_file.cpp");
}

}  // namespace

namespace {

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The codec on byte strings alone: no directory, no file, no global game.
TEST(GameCodec, ParsesAndPrintsEveryLayoutByteForByte) {
  for (int variant = 0; variant < 7; ++variant) {
    SCOPED_TRACE(variant);
    const std::string bytes = JoinLines(SampleGameLines(variant));
    auto record = std::make_unique<GameState>();
    ASSERT_FALSE(ParseGame(7, BytesOf(bytes), *record));
    auto channel = std::make_unique<TextFile>();
    CreateForWriting(*channel, "");
    ASSERT_FALSE(PrintGame(7, *record, *channel));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(channel->Written), static_cast<size_t>(channel->WrittenLength)),
              bytes);
  }
}

TEST(GameCodec, AParseFillsTheRecordItIsGivenOrFailsWithTheLinesFault) {
  const std::string bytes = JoinLines(SampleGameLines());
  auto record = std::make_unique<GameState>();
  ASSERT_FALSE(ParseGame(7, BytesOf(bytes), *record));
  EXPECT_EQ(record->PlayerName[0], "Sir Lancelot");
  EXPECT_EQ(record->Owner[41], 1);
  EXPECT_EQ(record->TailValue, 3);

  std::vector<std::string> lines = SampleGameLines();
  lines[0] = "12abc";
  GameFailure failed = ParseGame(7, BytesOf(JoinLines(lines)), *record);
  EXPECT_EQ(failed.Number, 106);
  EXPECT_EQ(failed.Game, 7);
  EXPECT_EQ(failed.Cause, FileFailure::None);
  EXPECT_EQ(ParseGame(7, {}, *record).Number, 201);  // no lines at all: a game cut short
}

}  // namespace
