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
#include "game/game_io.hpp"
#include "game/game_state.hpp"
#include "game/timeclock.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr GameNumber FirstGame = 1;
constexpr GameNumber LastGame = 255;
constexpr std::int32_t DayOffset = 1;
// A game that someone else keeps rewriting while it is in hand is in use.
constexpr int MostLoads = 3;

}  // namespace

void Main(int argumentCount, const char* const* arguments) {
  if (DoorSettings.MouseInUse) MouseHideCursor();
  ConsoleWriteLine("Kelvor v2.40 by Ashdown");
  if (std::optional<ShortString> argument = FirstArgument(argumentCount, arguments)) {
    std::int32_t number = LeadingNumber(argument->View());
    RangeCheck(number, 0, 65535);
    std::uint16_t requestedGame = static_cast<std::uint16_t>(number);
    if (requestedGame != 0) RangeCheck(requestedGame, FirstGame, LastGame);
    OpenGameDirectory();
    if (requestedGame != 0) {
      ResetGame(requestedGame);
    } else {
      for (std::uint16_t loopGame = FirstGame; loopGame <= LastGame; ++loopGame) ResetGame(loopGame);
    }
  } else {
    ConsoleWriteLine("SYNTAX: KELVOR game");
    ConsoleWriteLine(" Sets all last-played dates to one day ago.");
    ConsoleWriteLine(" game = game number to process, or 0 to process ALL games.");
  }
  ConsoleWriteLine("");
}

void ResetGame(GameNumber game) {
  if (!GameFileExists(game)) return;
  ConsoleWriteText((ShortString("\rProcessing game #") + IntText(game).View()).View());
  for (int load = 1;; ++load) {
    LoadGame(game);
    CheckTimeclock(game);
    for (FileReal& lastPlayed : Game.LastPlayed) {
      lastPlayed = NarrowToFileReal(Now().Widen() - Extended::FromInteger(DayOffset));
    }
    if (SaveGame(game)) return;
    if (load == MostLoads) FailProgram(AccessDenied);
  }
}
