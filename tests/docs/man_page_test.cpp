// The man page formats without a warning from either of Debian's formatters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

TEST(ManPage, FormatsWithoutAWarning) {
  const std::string page = KELVOR_SOURCE_DIR "/man/kelvor.1";
  struct Check {
    std::vector<std::string> Command;
    bool PrintsThePage;  // else what it prints is warnings
  };
  const Check checks[] = {
      {{"man", "--warnings", "-E", "UTF-8", "-l", page}, true},
      {{"mandoc", "-T", "lint", "-W", "style", page}, false},
  };
  for (const Check& check : checks) {
    ProgramRun run = RunProgram(check.Command);
    EXPECT_EQ(run.Status, 0) << check.Command[0] << ": " << run.Out << run.Err;
    EXPECT_EQ(run.Err, "") << check.Command[0];
    if (check.PrintsThePage) {
      EXPECT_NE(run.Out.find("kelvor - set the last-played moments"), std::string::npos) << run.Out;
    } else {
      EXPECT_EQ(run.Out, "") << check.Command[0];
    }
  }
}

}  // namespace
