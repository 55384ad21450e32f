// The man pages format without a warning from either of Debian's formatters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

TEST(ManPage, FormatsWithoutAWarning) {
  struct Page {
    const char* Source;
    const char* Name;  // the NAME line as man shows it
  };
  const Page pages[] = {{"man/kelvor.1", "kelvor - set the last-played moments"},
                        {"man/kelvor-nightly.8", "kelvor-nightly - the nightly event"}};
  for (const Page& page : pages) {
    const std::string path = std::string(KELVOR_SOURCE_DIR "/") + page.Source;
    struct Check {
      std::vector<std::string> Command;
      bool PrintsThePage;  // else what it prints is warnings
    };
    const Check checks[] = {
        {{"man", "--warnings", "-E", "UTF-8", "-l", path}, true},
        {{"mandoc", "-T", "lint", "-W", "style", path}, false},
    };
    for (const Check& check : checks) {
      SCOPED_TRACE(std::string(page.Source) + ", " + check.Command[0]);
      ProgramRun run = RunProgram(check.Command);
      EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
      EXPECT_EQ(run.Err, "");
      if (check.PrintsThePage) {
        EXPECT_NE(run.Out.find(page.Name), std::string::npos) << run.Out;
      } else {
        EXPECT_EQ(run.Out, "");
      }
    }
  }
}

}  // namespace
