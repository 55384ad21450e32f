#include "night/night.hpp"

#include <cstdio>
#include <string>

#include "game/game_file.hpp"
#include "host/clock.hpp"
#include "host/night.hpp"
#include "night/night_log.hpp"
#include "night/options.hpp"
#include "night/verdict.hpp"
#include "runtime/shown_bytes.hpp"

namespace {

constexpr char Version[] = "2.40";
constexpr int Refused = 1;
constexpr int LogUnwritten = 74;  // sysexits' EX_IOERR
// Enough for a kelvor that was asked to stop to finish the game in hand.
constexpr int GraceSeconds = 5;

constexpr char HelpOptions[] =
    "  --check            the night's dry run: judges the log and the way to the\n"
    "                     games as the night would, runs kelvor --check 0 and ends\n"
    "                     as the night would, changing nothing\n"
    "  --timeout SECONDS  ends a kelvor that has not finished after SECONDS\n"
    "                     (by default 600)\n"
    "  --help, --version  this text, the version\n"
    "Ends 0, 1 (refused), 65 (a corrupted timeclock), 66 (no game), 74 (the log\n"
    "could not be written), 124 (the time limit) or kelvor's own status; one line\n"
    "on standard error says why. See man kelvor-nightly.\n";

std::string Help() {
  return "Runs kelvor 0 in GAME_DIRECTORY, appending both of its streams to LOG_FILE\n(by default " +
         ShownPath(DefaultLog()) + "; - is standard output).\n" + HelpOptions;
}

void Say(const std::string& line) { WriteNightStream(NightStream::Err, line); }

std::string Moment() {
  ClockSample now = Clock().Sample();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.Year, now.Month, now.Day, now.Hour,
                now.Minute, now.Second);
  return text;
}

std::string Games(int count) { return std::to_string(count) + (count == 1 ? " game" : " games"); }

std::string WayRefusal(const NightRequest& request, const Way& way) {
  const std::string games = ShownPath(request.Games), name = ShownPath(way.Name);
  const std::string refusing = "kelvor-nightly: refusing the game directory " + games + ": ";
  switch (way.Stop) {
    case WayStop::SeveralMayWrite:
      return refusing + "the directory " + name + " on its way may be written by several accounts and is not sticky; " +
             "make it sticky (chmod +t " + name + ") or give it a group of one account\n";
    case WayStop::TwoAccounts:
      return refusing + "account " + std::to_string(way.Account) + " could have arranged its way, and account " +
             std::to_string(way.SecondAccount) + " the directory " + name +
             " on it; keep the way to the games one account's or root's\n";
    case WayStop::AccountNotTaken:
      return refusing + "account " + std::to_string(way.Account) + " could have arranged the directory " + name +
             " on its way, and this account cannot act as it; run the night as root or as that account\n";
    default:
      return "kelvor-nightly: cannot enter the game directory " + games + ": the name " + name +
             " on its way cannot be entered; " +
             (way.Fenced.empty() ? "see that it is there and this account may enter it\n"
                                 : "the service's fence hides " + ShownPath(way.Fenced) +
                                       " (ProtectHome=): widen it with the drop-in kelvor-nightly(8) gives\n");
  }
}

// kelvor not started: the directory the way led to would not let the
// account it allows in, or there is no kelvor to start.
std::string StartRefusal(const NightRequest& request, Way games, const KelvorRun& run) {
  if (!run.NotEntered)
    return "kelvor-nightly: kelvor could not be started in " + ShownPath(games.Entered) + ": " +
           ErrorWords(run.StartError) + "; see that " + std::string(HostWords().KelvorFound) + "\n";
  games.Stop = WayStop::CannotEnter;
  games.Name = games.Entered;
  return WayRefusal(request, games);
}

// A night refused before it ran is heard in the log too.
int RefuseNight(const NightRequest& request, NightLog& log, const std::string& line) {
  Say(line);
  if (!request.DryRun)
    log.Append("== " + Moment() + " kelvor 0 in " + ShownPath(request.Games) + "\n" + line + "== status 1: nothing done\n");
  return Refused;
}

// A game's own name, as kelvor looks it up: WAR01.DAT to WAR255.DAT.
bool IsGameFileName(std::string_view name) {
  if (!name.starts_with("WAR") || !name.ends_with(".DAT") || name.size() < 9 || name.size() > 10) return false;
  int game = 0;
  for (char c : name.substr(3, name.size() - 7)) {
    if (c < '0' || c > '9') return false;
    game = game * 10 + (c - '0');
  }
  return game >= FirstGame && game <= LastGame && GameFileName(static_cast<GameNumber>(game)).View() == name;
}

std::string Closing(const NightVerdict& verdict, int found) {
  std::string line = "== status " + std::to_string(verdict.Status) + ": " + Games(verdict.Reset) + " reset";
  if (found >= 0) line += ", " + std::to_string(found > verdict.Reset ? found - verdict.Reset : 0) + " left as they were";
  return line + "\n";
}

// kelvor's words as the night kept them, on lines of their own.
std::string Said(const KelvorRun& run) {
  std::string said = run.Said;
  if (run.LeftOut > 0)
    said.insert(run.CutAt, "\nkelvor-nightly: " + std::to_string(run.LeftOut) + " bytes kelvor wrote here were left out\n");
  if (!said.empty() && !said.ends_with('\n')) said += '\n';
  return said;
}

int DryRun(const NightLog& log, const std::string& entered, const KelvorRun& run, const NightVerdict& verdict) {
  WriteNightStream(NightStream::Out,
                   "kelvor-nightly: dry run of the night in " + entered + ", logged to " + log.Shown() + "\n" +
                       Said(run));
  if (!log.Unwritten().empty()) {
    Say("kelvor-nightly: dry run: the log " + log.Shown() + " could not be written (" + log.Unwritten() +
        ") and the night would end with status " + std::to_string(LogUnwritten) + "\n");
    return LogUnwritten;
  }
  if (!verdict.Report.empty())
    Say("kelvor-nightly: dry run: " + verdict.Report + "; the night would end with status " +
        std::to_string(verdict.Status) + "\n");
  return verdict.Status;
}

int Night(NightLog& log, const std::string& entered, const std::string& moment, const KelvorRun& run,
          const NightVerdict& verdict, int found) {
  const std::string block =
      "== " + moment + " kelvor 0 in " + entered + "\n" + Said(run) + Closing(verdict, found);
  log.Append(block);
  if (!log.Unwritten().empty()) {
    WriteNightStream(NightStream::Out, block);
    Say("kelvor-nightly: the log " + log.Shown() + " could not be written (" + log.Unwritten() +
        "), so its lines are on standard output; the night ended with status " + std::to_string(verdict.Status) +
        (verdict.Report.empty() ? "" : ": " + verdict.Report) + "\n");
    return LogUnwritten;
  }
  if (!verdict.Report.empty()) Say("kelvor-nightly: " + verdict.Report + "; see " + log.Shown() + "\n");
  return verdict.Status;
}

int RunRequestedNight(const NightRequest& request) {
  NightLog log(request.Log.empty() ? DefaultLog() : request.Log, request.DryRun);
  if (!log.Refusal().empty()) {
    Say(log.Refusal());
    return Refused;
  }
  Way games = WalkToGames(request.Games);
  if (games.Stop != WayStop::None) return RefuseNight(request, log, WayRefusal(request, games));
  const std::string entered = ShownPath(games.Entered), moment = Moment();
  KelvorRun run = RunKelvor(games, request.DryRun ? std::vector<std::string>{"--check", "0"} : std::vector<std::string>{"0"},
                            request.TimeoutSeconds, GraceSeconds);
  if (run.StartError != 0) {
    CloseNightHandle(games.Directory);
    return RefuseNight(request, log, StartRefusal(request, games, run));
  }
  const std::string unseen = run.WaitError != 0 ? ErrorWords(run.WaitError) : "";
  NightVerdict verdict =
      JudgeNight({run.Status, run.TimedOut, run.Said, unseen}, request.DryRun, entered, request.TimeoutSeconds);
  int found = CountEntries(games, IsGameFileName);
  CloseNightHandle(games.Directory);
  return request.DryRun ? DryRun(log, entered, run, verdict) : Night(log, entered, moment, run, verdict, found);
}

}  // namespace

int RunNight(const std::vector<std::string_view>& arguments) {
  NightRequest request = ReadNightRequest(arguments);
  const std::string usage = std::string(NightUsage) + "\n";
  switch (request.What) {
    case NightRequest::Kind::Help:
      WriteNightStream(NightStream::Out, usage + Help());
      return 0;
    case NightRequest::Kind::Version:
      WriteNightStream(NightStream::Out, std::string("kelvor-nightly (Kelvor) ") + Version + "\n");
      return 0;
    case NightRequest::Kind::Usage:
      Say(usage);
      return Refused;
    case NightRequest::Kind::UnknownOption:
      Say("kelvor-nightly: unknown option " + Shown(request.Offending) + "; " + usage);
      return Refused;
    case NightRequest::Kind::BadTimeout:
      Say("kelvor-nightly: the time limit must be a whole number of seconds above 0, not " + Shown(request.Offending) +
          "\n");
      return Refused;
    case NightRequest::Kind::Night:
      break;
  }
  return RunRequestedNight(request);
}
