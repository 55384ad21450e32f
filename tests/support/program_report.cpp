/*
 * Compares a finished run's status and captured streams with the run-time error report, either as
 * test expectations or as a plain yes or no.
 */
#include "support/program_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

void ExpectReport(const ProgramRun& run, int number) {
  char pattern[64];
  // The expression must match the whole output, so any further text fails. The number is padded to
  // three digits: 5 is looked for as "005".
  std::snprintf(pattern, sizeof pattern, "Runtime error %03d at [a-z_]+\\.cpp:[0-9]+\\.\r\n", number);
  EXPECT_THAT(run.Out, testing::MatchesRegex(pattern));
  EXPECT_EQ(run.Status, number);
}

bool EndedByItself(const ProgramRun& run) {
  if (run.Status == 0) return run.Out.empty();
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", run.Status);
  // A run ended by signal 11 has status 139 but no report with that number, so it is told apart
  // here.
  return run.Out.rfind(head, 0) == 0 && run.Out.ends_with(".\r\n");
}

std::vector<std::string> ConsoleLines(const std::string& console) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < console.size();) {
    size_t end = console.find_first_of("\r\n", at);
    if (end == std::string::npos) end = console.size();
    // In CR LF the CR ends the line and the LF then ends an empty stretch, which is dropped.
    if (end > at) lines.push_back(console.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void ExpectTold(const ProgramRun& run, const std::string& subject, int number) {
  ExpectReport(run, number);
  std::vector<std::string> lines = ConsoleLines(run.Err);
  std::string told = lines.empty() ? "" : lines.back();
  std::string end = " (error " + std::to_string(number) + ")";
  EXPECT_TRUE(told.starts_with(subject + ": ") && told.ends_with(end)) << told;
}
