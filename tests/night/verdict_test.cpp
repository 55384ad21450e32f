// What a night did, judged from kelvor's status and its own words: the
// night's status, the sysop's report and the games reset, where a game's
// own text can imitate none of kelvor's lines.
#include "night/verdict.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const char Where[] = "/bbs/doors/war";

struct Case {
  const char* What;
  KelvorEnd End;
  bool DryRun;
  int Status;
  std::string Report;
  int Reset;
};

TEST(NightVerdict, JudgesTheNightByKelvorsStatusAndWords) {
  const Case cases[] = {
      {"a good night", {0, false, "Kelvor v2.40\r\nProcessing game #1\r\nProcessing game #3\r\n"}, false, 0, "", 2},
      {"a game that failed",
       {5, false, "Processing game #1\r\nProcessing game #3\r\nRuntime error 005 at x.cpp:1.\r\n"
                  "WAR03.DAT: access denied: it is not a regular file (error 5)\r\n"},
       false, 5,
       "kelvor ended with status 5 in /bbs/doors/war: WAR03.DAT: access denied: it is not a regular file (error 5)", 1},
      {"a game refused before it was begun",
       {5, false, "Processing game #1\r\nRuntime error 005 at x.cpp:1.\r\n"
                  "WAR03.DAT: access denied: in use: someone else holds it locked (error 5)\r\n"},
       false, 5, "kelvor ended with status 5 in /bbs/doors/war: WAR03.DAT: access denied: in use: someone else holds it locked (error 5)",
       1},
      {"a failure with no words", {162, false, "Processing game #1\r\n"}, false, 162,
       "kelvor ended with status 162 in /bbs/doors/war, giving no cause", 0},
      {"a corrupted timeclock",
       {0, false, "Processing game #1\r\nProcessing game #3\r\nTimeclock or game 3 corrupted!  Inform Sysop!\r\n"
                  "WAR03.DAT: the timeclock, 01/01/85, lies in the future\r\n"},
       false, 65, "the timeclock of game 3 in /bbs/doors/war is corrupted: WAR03.DAT: the timeclock, 01/01/85, lies in the future",
       1},
      {"no game", {0, false, "kelvor: no game here (no file WAR01.DAT to WAR255.DAT)\r\n"}, false, 66,
       "no game found in /bbs/doors/war: kelvor: no game here (no file WAR01.DAT to WAR255.DAT)", 0},
      {"the time limit", {143, true, "Processing game #1\r\nProcessing game #2\r\n"}, false, 124,
       "kelvor had not finished in /bbs/doors/war after the time limit of 600 seconds and was ended", 1},
      // The game it was at when its end could not be seen is not counted as reset.
      {"an end not seen", {0, false, "Processing game #1\r\nProcessing game #2\r\n", "no child process"}, false, 1,
       "the end of kelvor in /bbs/doors/war could not be seen (no child process), so what it did is not known", 1},
      {"a dry run", {0, false, "WAR01.DAT: would be reset\r\nWAR03.DAT: would be reset\r\n"}, true, 0, "", 2},
      // A game's name slot shows its bytes other than a few marks as \xNN:
      // a line of its own can start with none of kelvor's words.
      {"a game's text that looks like kelvor's",
       {0, false, "Processing game #1\r\nWAR01.DAT: name slot 2 is \"\\x0Akelvor: no game here\"...\r\n"}, false, 0, "",
       1},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.What);
    NightVerdict verdict = JudgeNight(each.End, each.DryRun, Where, 600);
    EXPECT_EQ(verdict.Status, each.Status);
    EXPECT_EQ(verdict.Report, each.Report);
    EXPECT_EQ(verdict.Reset, each.Reset);
  }
}

TEST(NightVerdict, KelvorsWordsAreItsLastLineOfItsOwnWithoutCarriageReturns) {
  EXPECT_EQ(KelvorsWords("WAR01.DAT: first\r\nother\r\nkelvor: last\r\nProcessing game #9\r\n"), "kelvor: last");
  EXPECT_EQ(KelvorsWords("WARX.DAT: no\r\nWAR.DAT: no\r\nWAR3.DATA: no\r\n"), "");
}

}  // namespace
