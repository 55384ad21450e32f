#include "runtime/runtime.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/files.hpp"
#include "runtime/short_string.hpp"

namespace {

std::string ReportText(std::uint8_t number, std::source_location where) {
  RuntimeReport report = FormatRuntimeReport(number, where);
  return {report.Text, static_cast<size_t>(report.Length)};
}

TEST(RuntimeReport, NamesThreeDigitsAndTheSourceFileWithoutDirectories) {
  std::source_location here = std::source_location::current();
  std::string line = std::to_string(here.line());
  EXPECT_EQ(ReportText(2, here), "Runtime error 002 at runtime_test.cpp:" + line + ".\r\n");
  EXPECT_EQ(ReportText(201, here), "Runtime error 201 at runtime_test.cpp:" + line + ".\r\n");
}

TEST(RuntimeReport, NamesTheSourceFileWhicheverSlashTheCompilerUsed) {
  struct Case {
    const char* Path;
    const char* Name;
  } cases[] = {
      {"/build/kelvor/src/driver/reset.cpp", "reset.cpp"},
      {"C:\\kelvor\\src\\driver\\reset.cpp", "reset.cpp"},
      {"C:/kelvor/src\\driver/reset.cpp", "reset.cpp"},
      {"reset.cpp", "reset.cpp"},
  };
  for (const Case& c : cases) EXPECT_STREQ(SourceFileName(c.Path), c.Name) << c.Path;
}

// Inside its bounds a value passes; outside, the check answers run-time
// error 201 at the caller's own line.
TEST(RangeCheck, PassesInsideAndFailsOutsideAtItsCaller) {
  struct Case {
    std::int32_t Value, Low, High;
    bool Fails;
  } cases[] = {
      {0, 0, 65535, false},     {65535, 0, 65535, false}, {-32768, -32768, 32767, false},
      {65536, 0, 65535, true},  {-1, 0, 65535, true},     {7, 1, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    const unsigned line = std::source_location::current().line() + 1;
    Failure failed = RangeCheck(c.Value, c.Low, c.High);
    EXPECT_EQ(static_cast<bool>(failed), c.Fails);
    if (!c.Fails) continue;
    EXPECT_EQ(failed.Number, 201);
    EXPECT_EQ(failed.Place.line(), line);
    EXPECT_STREQ(SourceFileName(failed.Place.file_name()), "runtime_test.cpp");
  }
}

TEST(EndProgram, ExitsWithTheStatusAndNoReport) {
  EXPECT_EXIT(EndProgram(0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(EndProgram(255), testing::ExitedWithCode(255), "");
}

// A failure handed to the end is reported at its own place and ends the run
// with its number.
TEST(FailProgram, ReportsTheFailureAtItsPlaceAndEndsWithItsNumber) {
  EXPECT_EXIT(FailProgram(FailureOf(205)), testing::ExitedWithCode(205), "");
}

TEST(ShortString, CutsAt255AndEditsInPlace) {
  ShortString text(std::string(300, 'x'));
  EXPECT_EQ(text.Length(), 255);
  text.Append('y');
  EXPECT_EQ(text.Length(), 255);

  ShortString word("abcdef");
  word.Erase(1, 2);
  EXPECT_EQ(word, "adef");
  word.Erase(3, 10);
  EXPECT_EQ(word, "ade");
  word.Truncate(1);
  EXPECT_EQ(word, "a");
  EXPECT_EQ(word + "bc" + 'd', "abcd");
}

}  // namespace
