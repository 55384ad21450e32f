#include "driver/reset.hpp"

#include <cstdint>

#include "calendar/calendar.hpp"
#include "calendar/extended.hpp"
#include "calendar/file_real.hpp"
#include "calendar/number_text.hpp"
#include "door/console.hpp"
#include "door/door_settings.hpp"
#include "door/pc/probes.hpp"
#include "driver/command_line.hpp"
#include "game/failure_words.hpp"
#include "game/game_io.hpp"
#include "game/game_state.hpp"
#include "game/timeclock.hpp"
#include "host/identity.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr std::int32_t DayOffset = 1;
// A game that someone else keeps rewriting while it is in hand is in use.
constexpr int MostLoads = 3;

void ShowSyntax() {
  for (std::string_view line : SyntaxLines) ConsoleWriteLine(line);
}

[[noreturn]] void RefuseUsage(std::string_view words) {
  ShowSyntax();
  TellSysop(ProgramName, words);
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

void Required(FileFailure failure) {
  if (failure != FileFailure::None) FailWithCause(failure);
}

// A root run is never more than the account that could have put a game
// where it is: it gives up root for the game directory's owner before it
// opens the directory, or, where it keeps root, handles each game with the
// ids of the account that placed it, and takes its own again after the
// last. Answers whether any game's file was there.
bool VisitAsPlacers(GameNumber first, GameNumber last, bool (*visit)(GameNumber)) {
  bool anyGame = false;
  for (GameNumber game = first; game <= last; ++game) {
    ConcernGame(game);
    Required(ActAsPlacerOf(GameFileName(game).View()));
    if (visit(game)) anyGame = true;
  }
  Required(ActAsRunner());
  return anyGame;
}

// Each game the argument asks for, through `visit`, which answers whether
// the game's file was there.
void VisitGames(std::string_view argument, bool (*visit)(GameNumber)) {
  SetFailureWords(TellArgumentFailure);
  std::int32_t number = LeadingNumber(argument);
  RangeCheck(number, 0, 65535);
  std::uint16_t requestedGame = static_cast<std::uint16_t>(number);
  if (requestedGame != 0) RangeCheck(requestedGame, FirstGame, LastGame);
  SetFailureWords(TellFailure);
  Required(GiveUpRootForGameDirectory());
  OpenGameDirectory();
  if (requestedGame != 0) {
    if (!VisitAsPlacers(requestedGame, requestedGame, visit)) TellMissingGame(requestedGame);
    return;
  }
  if (!VisitAsPlacers(FirstGame, LastGame, visit)) TellNoGame();
}

// A dry run: the run's own steps up to the save, whose judgment comes
// without writing; what would stop the run stops this one the same way.
bool CheckGame(GameNumber game) {
  if (!GameFileExists(game)) return false;
  LoadGame(game);
  if (TimeclockVerdict verdict = JudgeTimeclock(); verdict != TimeclockVerdict::Plausible) {
    TellSysop(GameFileName(game).View(), TimeclockWords(verdict, false).View());
    EndProgram(NormalEnd);
  }
  JudgeSave(game);
  TellSysop(GameFileName(game).View(), "would be reset");
  return true;
}

[[noreturn]] void RefuseOption(std::string_view option) {
  RefuseUsage((ShortString("unknown option \"") + option + "\"").View());
}

void CheckGames(const std::optional<ShortString>& argument) {
  if (RequestOf(argument) != Request::Games) RefuseUsage("--check needs a game number, 0 for every game");
  VisitGames(argument->View(), CheckGame);
}

}  // namespace

void Main(int argumentCount, const char* const* arguments) {
  if (DoorSettings.MouseInUse) MouseHideCursor();
  std::optional<ShortString> argument = FirstArgument(argumentCount, arguments);
  Request request = RequestOf(argument);
  if (request == Request::Help) return AnswerHelp();
  if (request == Request::Version) return AnswerVersion();
  ConsoleWriteLine(Banner);
  switch (request) {
    case Request::Syntax:
      ShowSyntax();
      break;
    case Request::Games:
      VisitGames(argument->View(), ResetGame);
      break;
    case Request::Check:
      // Each game's line is ended already: no progress line is left open.
      return CheckGames(SecondArgument(argumentCount, arguments));
    case Request::UnknownOption:
      RefuseOption(argument->View());
    case Request::Help:
    case Request::Version:
      break;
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
