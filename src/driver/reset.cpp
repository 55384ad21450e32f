#include "driver/reset.hpp"

#include <cstdint>

#include "calendar/calendar.hpp"
#include "calendar/extended.hpp"
#include "calendar/file_real.hpp"
#include "calendar/number_text.hpp"
#include "door/console.hpp"
#include "door/door_output.hpp"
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

void TellGameNumberFailure(const GameFailure& failure) {
  TellError(ProgramName, (ShortString("the game number must be 0 to ") + IntText(LastGame).View()).View(),
            failure.Number);
}

// A game number out of range is the command line's fault, told as such,
// whatever the game directory holds.
std::optional<RunEnd> RefusedGameNumber(const GameFailure& outside) {
  if (!outside) return std::nullopt;
  return RunEnd{NormalEnd, outside, true};
}

std::optional<RunEnd> EndedBy(const GameFailure& failed) {
  if (!failed) return std::nullopt;
  return RunEnd{NormalEnd, failed};
}

// A screen shows the game's message where the game puts it; a log, where a
// reader and a grep find it. Why follows on the line below, on either.
void TellCorruptedTimeclock(GameNumber game, FileReal timeclock, TimeclockVerdict verdict) {
  ConsoleStartLogLine();
  DoorSendLine(ShortString("Timeclock or game ") + IntText(game).View() + " corrupted!  Inform Sysop!");
  TellSysop(GameFileName(game).View(), TimeclockWords(timeclock, verdict, true).View());
  DoorShutdown();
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

// What the visits of the games found, up to the one the run ends with.
struct Visits {
  bool AnyGame = false;
  std::optional<RunEnd> Ends;
};

using Visitor = Visit (*)(GameNumber, const HeldIds&);

// A root run is never more than the account that could have put a game where it is: it gives
// up root for the game directory's owner before it opens the directory, or, where it keeps root,
// handles each game with the ids of the account that placed it, and its own again after the last.
Visits VisitAsPlacers(GameNumber first, GameNumber last, RunAccounts& accounts, Visitor visitor) {
  Visits visits;
  for (GameNumber game = first; game <= last; ++game) {
    IdsTaken placer = accounts.ActAsPlacerOf(GameFileName(game).View());
    if (placer.Failure != FileFailure::None)
      return {visits.AnyGame, EndedBy(FailureWithCause(placer.Failure, game))};
    Visit visit = visitor(game, placer.Held);
    if (visit.Present) visits.AnyGame = true;
    if (visit.Ends) return {visits.AnyGame, visit.Ends};
  }
  if (FileFailure refused = accounts.ActAsRunner().Failure; refused != FileFailure::None)
    return {visits.AnyGame, EndedBy(FailureWithCause(refused, 0))};
  return visits;
}

// Each game the argument asks for, through `visitor`, up to the one the run ends with.
std::optional<RunEnd> VisitGames(std::string_view argument, Visitor visitor) {
  RunAccounts accounts;
  std::int32_t number = LeadingNumber(argument);
  if (auto refused = RefusedGameNumber(RangeCheck(number, 0, 65535))) return refused;
  std::uint16_t requestedGame = static_cast<std::uint16_t>(number);
  if (requestedGame != 0) {
    if (auto refused = RefusedGameNumber(RangeCheck(requestedGame, FirstGame, LastGame))) return refused;
  }
  if (FileFailure refused = accounts.GiveUpRootForGameDirectory().Failure; refused != FileFailure::None)
    return EndedBy(FailureWithCause(refused, 0));
  if (GameFailure failed = OpenGameDirectory()) return EndedBy(failed);
  bool oneGame = requestedGame != 0;
  Visits visits = VisitAsPlacers(oneGame ? requestedGame : FirstGame, oneGame ? requestedGame : LastGame, accounts, visitor);
  if (visits.Ends) return visits.Ends;
  if (!visits.AnyGame) oneGame ? TellMissingGame(requestedGame) : TellNoGame();
  return std::nullopt;
}

// A dry run: the run's own steps up to the save, whose judgment comes
// without writing; what would stop the run stops this one the same way.
Visit CheckGame(GameNumber game, const HeldIds& ids) {
  HeldGame held;
  Presence presence = GameFileExists(game, ids, held, GameUse::Checking);
  if (!presence.Present) return {false, EndedBy(presence.Failed)};
  GameState record;
  if (GameFailure failed = LoadGame(game, ids, held, record)) return {true, EndedBy(failed)};
  if (TimeclockVerdict verdict = JudgeTimeclock(record.Timeclock); verdict != TimeclockVerdict::Plausible) {
    TellSysop(GameFileName(game).View(), TimeclockWords(record.Timeclock, verdict, false).View());
    return {true, RunEnd{}};
  }
  if (GameFailure failed = SaveJudged(game, held)) return {true, EndedBy(failed)};
  TellSysop(GameFileName(game).View(), "would be reset");
  return {true, std::nullopt};
}

RunEnd RefuseUsage(std::string_view words) {
  ShowSyntax();
  TellSysop(ProgramName, words);
  return {UsageEnd, {}};
}

RunEnd RefuseOption(std::string_view option) {
  return RefuseUsage((ShortString("unknown option \"") + option + "\"").View());
}

RunEnd CheckGames(const std::optional<ShortString>& argument) {
  if (RequestOf(argument) != Request::Games) return RefuseUsage("--check needs a game number, 0 for every game");
  return VisitGames(argument->View(), CheckGame).value_or(RunEnd{});
}

}  // namespace

RunEnd Main(int argumentCount, const char* const* arguments) {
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
      if (std::optional<RunEnd> ends = VisitGames(argument->View(), ResetGame)) return *ends;
      break;
    case Request::Check:
      // Each game's line is ended already: no progress line is left open.
      return CheckGames(SecondArgument(argumentCount, arguments));
    case Request::UnknownOption:
      return RefuseOption(argument->View());
    case Request::Help:
    case Request::Version:
      break;
  }
  ConsoleWriteLine("");
  return {};
}

Visit ResetGame(GameNumber game, const HeldIds& ids) {
  HeldGame held;
  Presence presence = GameFileExists(game, ids, held);
  if (!presence.Present) return {false, EndedBy(presence.Failed)};
  ConsoleWriteText((ShortString("\rProcessing game #") + IntText(game).View()).View());
  GameState record;
  for (int load = 1;; ++load) {
    // One that changed after its load was let go, and is taken again.
    if (GameFailure failed = LoadGame(game, ids, held, record)) return {true, EndedBy(failed)};
    if (TimeclockVerdict verdict = JudgeTimeclock(record.Timeclock); verdict != TimeclockVerdict::Plausible) {
      TellCorruptedTimeclock(game, record.Timeclock, verdict);
      return {true, RunEnd{}};
    }
    for (FileReal& lastPlayed : record.LastPlayed) {
      lastPlayed = NarrowToFileReal(Now().Widen() - Extended::FromInteger(DayOffset));
    }
    SaveResult saved = SaveGame(game, ids, held, record);
    if (saved.Failed || !saved.GameChanged) return {true, EndedBy(saved.Failed)};
    if (load == MostLoads) return {true, EndedBy(FailureWithCause(FileFailure::KeptChanging, game))};
  }
}

void EndRun(const RunEnd& end) {
  if (end.Failed.ByBreak) ConsoleTakeBreak();
  GameFailure unsynced = SyncGameDirectory();
  const GameFailure& told = end.Failed ? end.Failed : unsynced;
  if (!told) EndProgram(end.Status);
  if (!ReportFailure(told)) EndProgram(BreakEnd);
  end.GameNumberRefused ? TellGameNumberFailure(told) : TellFailure(told);
  EndProgram(told.Number);
}
