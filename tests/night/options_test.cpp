// The night's command line as GNU programs take it: options anywhere before
// `--`, a lone `-` a log, and anything it does not know refused before a
// night runs.
#include "night/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = NightRequest::Kind;

struct Line {
  std::vector<std::string_view> Arguments;
  Kind What;
  bool DryRun;
  int Timeout;
  std::string Games, Log, Offending;
};

TEST(NightOptions, ReadsTheLineAsGnuProgramsDo) {
  const Line lines[] = {
      {{"/bbs/doors/war"}, Kind::Night, false, 600, "/bbs/doors/war", "", ""},
      {{"/bbs/doors/war", "--check"}, Kind::Night, true, 600, "/bbs/doors/war", "", ""},
      {{"/bbs/doors/war", "/var/log/k.log", "--check"}, Kind::Night, true, 600, "/bbs/doors/war", "/var/log/k.log", ""},
      {{"--timeout", "30", "games", "-"}, Kind::Night, false, 30, "games", "-", ""},
      {{"games", "--timeout=45"}, Kind::Night, false, 45, "games", "", ""},
      {{"--", "--check", "-log"}, Kind::Night, false, 600, "--check", "-log", ""},
      {{"games", "--help"}, Kind::Help, false, 600, "", "", ""},
      {{"-h"}, Kind::Help, false, 600, "", "", ""},
      {{"--version", "games"}, Kind::Version, false, 600, "", "", ""},
      {{}, Kind::Usage, false, 600, "", "", ""},
      {{"--check"}, Kind::Usage, false, 600, "", "", ""},
      {{"games", "log", "third"}, Kind::Usage, false, 600, "", "", ""},
      {{"games", "--timeout"}, Kind::Usage, false, 600, "", "", ""},
      {{"games", "--dry-run"}, Kind::UnknownOption, false, 600, "", "", "--dry-run"},
      {{"-c", "games"}, Kind::UnknownOption, false, 600, "", "", "-c"},
      {{"--timeout", "0", "games"}, Kind::BadTimeout, false, 600, "", "", "0"},
      {{"--timeout", "010", "games"}, Kind::BadTimeout, false, 600, "", "", "010"},
      {{"--timeout", "1e3", "games"}, Kind::BadTimeout, false, 600, "", "", "1e3"},
      {{"--timeout", "99999999999", "games"}, Kind::BadTimeout, false, 600, "", "", "99999999999"},
  };
  for (const Line& line : lines) {
    std::string shown;
    for (std::string_view argument : line.Arguments) shown += " " + std::string(argument);
    SCOPED_TRACE("kelvor-nightly" + shown);
    NightRequest request = ReadNightRequest(line.Arguments);
    EXPECT_EQ(request.What, line.What);
    EXPECT_EQ(request.Offending, line.Offending);
    if (line.What != Kind::Night) continue;
    EXPECT_EQ(request.DryRun, line.DryRun);
    EXPECT_EQ(request.TimeoutSeconds, line.Timeout);
    EXPECT_EQ(request.Games, line.Games);
    EXPECT_EQ(request.Log, line.Log);
  }
}

}  // namespace
