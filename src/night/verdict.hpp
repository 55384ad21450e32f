#pragma once

#include <string>
#include <string_view>

// What a night did, judged from kelvor's status and its own words: its last
// line that starts with a game's file name or "kelvor:", which no text from
// a game can imitate (it shows a game's bytes other than letters, digits
// and a few marks as \xNN).
struct NightVerdict {
  int Status = 0;       // the night's: kelvor's own, or 65, 66, 124
  std::string Report;   // what went wrong, for the sysop's line; empty when nothing did
  int Reset = 0;        // games reset (a dry run: that would be)
};

struct KelvorEnd {
  int Status = 0;
  bool TimedOut = false;
  std::string_view Said;
  std::string_view Unseen;  // why its end could not be seen; empty where it was
};

// `where`: the game directory as shown; `timeoutSeconds`: the night's limit.
NightVerdict JudgeNight(const KelvorEnd& end, bool dryRun, std::string_view where, int timeoutSeconds);

// Kelvor's words for the cause: its last line of its own, without CR.
std::string_view KelvorsWords(std::string_view said);
