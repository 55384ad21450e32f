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

// The end with `status`, or with the failure's report and then its words.
[[noreturn]] void EndTelling(std::uint8_t status, const Failure& failure, void (*tell)(const Failure&)) {
  Ending ending = ReportTheEnd(status, failure);
  if (ending.Told) tell(ending.Told);
  FinishProgram(ending.Status);
}

void TellGameNumberFailure(const Failure& failure) {
  TellError(ProgramName, (ShortString("the game number must be 0 to ") + IntText(LastGame).View()).View(),
            failure.Number);
}

// A game number out of range is the command line's fault, told as such,
// whatever the game directory holds.
void RefuseOutsideGames(const Failure& outside) {
  if (outside) EndTelling(outside.Number, outside, TellGameNumberFailure);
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

// What the visits of the games found, up to the first failure.
struct Visits {
  bool AnyGame = false;
  Failure Failed;
};

// A root run is never more than the account that could have put a game where it is: it gives
// up root for the game directory's owner before it opens the directory, or, where it keeps root,
// handles each game with the ids of the account that placed it, and its own again after the last.
Visits VisitAsPlacers(GameNumber first, GameNumber last, RunAccounts& accounts,
                      Presence (*visit)(GameNumber, const HeldIds&)) {
  Visits visits;
  for (GameNumber game = first; game <= last; ++game) {
    IdsTaken placer = accounts.ActAsPlacerOf(GameFileName(game).View());
    if (placer.Failure != FileFailure::None)
      return {visits.AnyGame, FailureWithCause(placer.Failure, game)};
    Presence presence = visit(game, placer.Held);
    if (presence.Failed) return {visits.AnyGame, presence.Failed};
    if (presence.Present) visits.AnyGame = true;
  }
  if (FileFailure refused = accounts.ActAsRunner().Failure; refused != FileFailure::None)
    return {visits.AnyGame, FailureWithCause(refused, 0)};
  return visits;
}

// Each game the argument asks for, through `visit`, which answers if its file was there; the first failure ends.
Failure VisitGames(std::string_view argument, Presence (*visit)(GameNumber, const HeldIds&)) {
  RunAccounts accounts;
  std::int32_t number = LeadingNumber(argument);
  RefuseOutsideGames(RangeCheck(number, 0, 65535));
  std::uint16_t requestedGame = static_cast<std::uint16_t>(number);
  if (requestedGame != 0) RefuseOutsideGames(RangeCheck(requestedGame, FirstGame, LastGame));
  if (FileFailure refused = accounts.GiveUpRootForGameDirectory().Failure; refused != FileFailure::None)
    return FailureWithCause(refused, 0);
  if (Failure failed = OpenGameDirectory()) return failed;
  bool oneGame = requestedGame != 0;
  Visits visits = VisitAsPlacers(oneGame ? requestedGame : FirstGame, oneGame ? requestedGame : LastGame, accounts, visit);
  if (visits.Failed) return visits.Failed;
  if (!visits.AnyGame) oneGame ? TellMissingGame(requestedGame) : TellNoGame();
  return {};
}

// A dry run: the run's own steps up to the save, whose judgment comes
// without writing; what would stop the run stops this one the same way.
Presence CheckGame(GameNumber game, const HeldIds& ids) {
  HeldGame held;
  Presence presence = GameFileExists(game, ids, held);
  if (!presence.Present) return presence;
  GameState record;
  if (Failure failed = LoadGame(game, ids, held, record)) return {true, failed};
  if (TimeclockVerdict verdict = JudgeTimeclock(record.Timeclock); verdict != TimeclockVerdict::Plausible) {
    TellSysop(GameFileName(game).View(), TimeclockWords(record.Timeclock, verdict, false).View());
    EndRun(NormalEnd);
  }
  if (Failure failed = JudgeSave(game, held)) return {true, failed};
  TellSysop(GameFileName(game).View(), "would be reset");
  return presence;
}

[[noreturn]] void RefuseUsage(std::string_view words) {
  ShowSyntax();
  TellSysop(ProgramName, words);
  EndRun(UsageEnd);
}

[[noreturn]] void RefuseOption(std::string_view option) {
  RefuseUsage((ShortString("unknown option \"") + option + "\"").View());
}

Failure CheckGames(const std::optional<ShortString>& argument) {
  if (RequestOf(argument) != Request::Games) RefuseUsage("--check needs a game number, 0 for every game");
  return VisitGames(argument->View(), CheckGame);
}

}  // namespace

Failure Main(int argumentCount, const char* const* arguments) {
  if (DoorSettings.MouseInUse) MouseHideCursor();
  std::optional<ShortString> argument = FirstArgument(argumentCount, arguments);
  Request request = RequestOf(argument);
  if (request == Request::Help || request == Request::Version) {
    request == Request::Help ? AnswerHelp() : AnswerVersion();
    return {};
  }
  ConsoleWriteLine(Banner);
  switch (request) {
    case Request::Syntax:
      ShowSyntax();
      break;
    case Request::Games:
      if (Failure failed = VisitGames(argument->View(), ResetGame)) return failed;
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
  return {};
}

Presence ResetGame(GameNumber game, const HeldIds& ids) {
  HeldGame held;
  Presence presence = GameFileExists(game, ids, held);
  if (!presence.Present) return presence;
  ConsoleWriteText((ShortString("\rProcessing game #") + IntText(game).View()).View());
  GameState record;
  for (int load = 1;; ++load) {
    // One that changed after its load was let go, and is taken again.
    if (Failure failed = LoadGame(game, ids, held, record)) return {true, failed};
    if (!CheckTimeclock(game, record.Timeclock)) EndRun(NormalEnd);
    for (FileReal& lastPlayed : record.LastPlayed) {
      lastPlayed = NarrowToFileReal(Now().Widen() - Extended::FromInteger(DayOffset));
    }
    SaveResult saved = SaveGame(game, ids, held, record);
    if (saved.Failed || !saved.GameChanged) return {true, saved.Failed};
    if (load == MostLoads) return {true, FailureWithCause(FileFailure::KeptChanging, game)};
  }
}

void EndRun(std::uint8_t status, const Failure& failure) { EndTelling(status, failure, TellFailure); }
