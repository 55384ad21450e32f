#include "night/verdict.hpp"

namespace {

constexpr int Unknown = 1;              // what kelvor did is not known
constexpr int CorruptedTimeclock = 65;  // sysexits' EX_DATAERR
constexpr int NoGame = 66;              // EX_NOINPUT
constexpr int Overran = 124;            // as timeout(1) ends

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The game number of a line that starts "WARnn.DAT: ", or 0.
int GameOfLine(std::string_view line) {
  if (!line.starts_with("WAR")) return 0;
  size_t end = 3;
  int game = 0;
  while (end < line.size() && IsDigit(line[end]) && game < 1000) game = game * 10 + (line[end++] - '0');
  return end > 3 && line.substr(end).starts_with(".DAT: ") ? game : 0;
}

bool IsKelvorsOwn(std::string_view line) { return line.starts_with("kelvor: ") || GameOfLine(line) != 0; }

std::string_view WithoutCarriageReturns(std::string_view line) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  while (line.starts_with('\r')) line.remove_prefix(1);
  return line;
}

template <class Visit>
void ForEachLine(std::string_view said, Visit visit) {
  for (size_t start = 0; start < said.size();) {
    size_t end = said.find('\n', start);
    if (end == std::string_view::npos) end = said.size();
    visit(WithoutCarriageReturns(said.substr(start, end - start)));
    start = end + 1;
  }
}

// The games kelvor began, and the last one begun; a dry run's games are
// each a line that it would be reset.
struct Progress {
  int Begun = 0;
  int Last = 0;
};

Progress ProgressOf(std::string_view said, bool dryRun) {
  Progress progress;
  constexpr std::string_view Begins = "Processing game #";
  ForEachLine(said, [&](std::string_view line) {
    if (dryRun) {
      if (GameOfLine(line) != 0 && line.ends_with(": would be reset")) ++progress.Begun;
      return;
    }
    for (size_t at = line.find(Begins); at != std::string_view::npos; at = line.find(Begins, at + 1)) {
      int game = 0;
      for (size_t i = at + Begins.size(); i < line.size() && IsDigit(line[i]) && game < 1000; ++i)
        game = game * 10 + (line[i] - '0');
      ++progress.Begun;
      progress.Last = game;
    }
  });
  return progress;
}

std::string Within(std::string_view where) { return " in " + std::string(where); }

}  // namespace

std::string_view KelvorsWords(std::string_view said) {
  std::string_view words;
  ForEachLine(said, [&](std::string_view line) {
    if (IsKelvorsOwn(line)) words = line;
  });
  return words;
}

NightVerdict JudgeNight(const KelvorEnd& end, bool dryRun, std::string_view where, int timeoutSeconds) {
  NightVerdict verdict{end.Status, "", 0};
  std::string words(KelvorsWords(end.Said));
  if (!end.Unseen.empty()) {
    verdict.Status = Unknown;
    verdict.Report = "the end of kelvor" + Within(where) + " could not be seen (" + std::string(end.Unseen) +
                     "), so what it did is not known";
  } else if (end.TimedOut) {
    verdict.Status = Overran;
    verdict.Report = "kelvor had not finished" + Within(where) + " after the time limit of " +
                     std::to_string(timeoutSeconds) + " seconds and was ended";
  } else if (end.Status != 0) {
    verdict.Report = "kelvor ended with status " + std::to_string(end.Status) + Within(where) +
                     (words.empty() ? ", giving no cause" : ": " + words);
  } else if (int game = GameOfLine(words); game != 0 && words.substr(words.find(": ") + 2).starts_with("the timeclock, ")) {
    verdict.Status = CorruptedTimeclock;
    verdict.Report = "the timeclock of game " + std::to_string(game) + Within(where) + " is corrupted: " + words;
  } else if (words.starts_with("kelvor: no game here")) {
    verdict.Status = NoGame;
    verdict.Report = "no game found" + Within(where) + ": " + words;
  }
  // The game a night stopped at, begun, was not reset: the one its words
  // name, or the last begun where they name none. A game refused before its
  // progress line (in use, say) was never begun.
  Progress progress = ProgressOf(end.Said, dryRun);
  int named = GameOfLine(words);
  bool stopped = !dryRun && verdict.Status != 0 && verdict.Status != NoGame;
  bool atTheLast = end.TimedOut || !end.Unseen.empty() || named == 0 || named == progress.Last;
  verdict.Reset = stopped && atTheLast && progress.Begun > 0 ? progress.Begun - 1 : progress.Begun;
  return verdict;
}
