#include "driver/reset.hpp"

#include <cstdint>

#include "calendar/calendar.hpp"
#include "calendar/extended.hpp"
#include "calendar/file_real.hpp"
#include "calendar/number_text.hpp"
#include "door/console.hpp"
#include "door/door_settings.hpp"
#include "door/probes.hpp"
#include "driver/command_line.hpp"
#include "game/failure_words.hpp"
#include "game/game_io.hpp"
#include "game/game_state.hpp"
#include "game/timeclock.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr std::int32_t DayOffset = 1;
// A game that someone else keeps rewriting while it is in hand is in use.
constexpr int MostLoads = 3;

void ShowSyntax() {
  ConsoleWriteLine("SYNTAX: KELVOR game");
  ConsoleWriteLine(" Sets all last-played dates to one day ago.");
  ConsoleWriteLine(" game = game number to process, or 0 to process ALL games.");
}

[[noreturn]] void RefuseOption(std::string_view option) {
  ShowSyntax();
  TellSysop(ProgramName, (ShortString("unknown option \"") + option + "\"").View());
  EndProgram(UsageEnd);
}

void TellArgumentFailure(std::uint8_t number, bool) {
  TellError(ProgramName, (ShortString("the game number must be 0 to ") + IntText(LastGame).View()).View(), number);
}

// "; war05.dat differs only in case": a game's file under a name the game
// never opens. Where any game may be meant, it names which.
ShortString CaseHint(GameNumber game) {
  CaseVariant variant = NameInOtherCase(game);
  if (variant.Game == 0) return {};
  ShortString hint = ShortString("; ") + variant.Name.View() + " differs ";
  if (game == 0) hint = hint + "from " + GameFileName(variant.Game).View() + " ";
  return hint + "only in case";
}

void TellMissingGame(GameNumber game) {
  TellSysop(GameFileName(game).View(), (ShortString("no such game here") + CaseHint(game).View()).View());
}

void TellNoGame() {
  ShortString words = ShortString("no game here (no file ") + GameFileName(FirstGame).View() + " to " +
                      GameFileName(LastGame).View() + ")";
  TellSysop(ProgramName, (words + CaseHint(0).View()).View());
}

void ResetGames(std::string_view argument) {
  SetFailureWords(TellArgumentFailure);
  std::int32_t number = LeadingNumber(argument);
  RangeCheck(number, 0, 65535);
  std::uint16_t requestedGame = static_cast<std::uint16_t>(number);
  if (requestedGame != 0) RangeCheck(requestedGame, FirstGame, LastGame);
  SetFailureWords(TellFailure);
  OpenGameDirectory();
  if (requestedGame != 0) {
    if (!ResetGame(requestedGame)) TellMissingGame(requestedGame);
    return;
  }
  bool anyGame = false;
  for (GameNumber game = FirstGame; game <= LastGame; ++game) {
    if (ResetGame(game)) anyGame = true;
  }
  if (!anyGame) TellNoGame();
}

}  // namespace

void Main(int argumentCount, const char* const* arguments) {
  if (DoorSettings.MouseInUse) MouseHideCursor();
  ConsoleWriteLine("Kelvor v2.40 by Ashdown");
  std::optional<ShortString> argument = FirstArgument(argumentCount, arguments);
  switch (RequestOf(argument)) {
    case Request::Version:
      return;  // the banner is the version
    case Request::Syntax:
      ShowSyntax();
      break;
    case Request::Games:
      ResetGames(argument->View());
      break;
    case Request::UnknownOption:
      RefuseOption(argument->View());
  }
  ConsoleWriteLine("");
}

bool ResetGame(GameNumber game) {
  if (!GameFileExists(game)) return false;
  ConsoleWriteText((ShortString("\rProcessing game #") + IntText(game).View()).View());
  for (int load = 1;; ++load) {
    LoadGame(game);
    CheckTimeclock(game);
    for (FileReal& lastPlayed : Game.LastPlayed) {
      lastPlayed = NarrowToFileReal(Now().Widen() - Extended::FromInteger(DayOffset));
    }
    if (SaveGame(game)) return true;
    if (load == MostLoads) FailWithCause(FileFailure::KeptChanging);
  }
}
