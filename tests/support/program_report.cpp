#include "support/program_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

void ExpectReport(const ProgramRun& run, int number) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "Runtime error %03d at [a-z_]+\\.cpp:[0-9]+\\.\r\n", number);
  EXPECT_THAT(run.Out, testing::MatchesRegex(pattern));
  EXPECT_EQ(run.Status, number);
}

bool EndedByItself(const ProgramRun& run) {
  if (run.Status == 0) return run.Out.empty();
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", run.Status);
  return run.Out.rfind(head, 0) == 0 && run.Out.ends_with(".\r\n");
}
