// Output on Windows: a write that waits (a full pipe nobody reads) ends at
// once on a break, and console text shows the PC's glyphs whatever the
// console's code page. Each case runs in a child of its own: a break, once
// raised, is never cleared, and a console once taken stays.
#include "host/windows/output.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/signals.hpp"
#include "host/windows/break_event.hpp"

namespace {

constexpr int Cut = 10;
constexpr int Done = 11;
constexpr DWORD PipeBytes = 4096;

// A pipe whose reader never reads; its writing end.
HANDLE FullPipe() {
  HANDLE reader, writer;
  if (!CreatePipe(&reader, &writer, nullptr, PipeBytes)) std::exit(1);
  return writer;
}

void RaiseBreakIn(DWORD milliseconds) {
  std::thread([milliseconds] {
    Sleep(milliseconds);
    BreakSignalRaised = 1;
    SetEvent(BreakEvent());
  }).detach();
}

// Cut when the break ended the wait on the full pipe, and held every later
// write there, while the other stream went on.
int WriteThroughABreak() {
  RaiseBreakIn(200);
  HANDLE console = FullPipe();
  OutputEnd end = WriteOutput(console, std::string(256 * 1024, 'x'), Encoding::Bytes);
  OutputEnd next = WriteOutput(console, "more", Encoding::Bytes);
  HANDLE reader;
  HANDLE report;
  CreatePipe(&reader, &report, nullptr, PipeBytes);
  const std::string line = "Runtime error 005 at x.cpp:1.\r\n";
  OutputEnd other = WriteOutput(report, line, Encoding::Bytes);
  char got[64] = {};
  DWORD length = 0;
  ReadFile(reader, got, sizeof got, &length, nullptr);
  bool cut = end == OutputEnd::CutByBreak && next == OutputEnd::CutByBreak;
  return cut && other == OutputEnd::Done && std::string(got, length) == line ? Cut : Done;
}

TEST(WindowsOutputDeathTest, ABreakEndsAWaitForAFullPipe) {
  EXPECT_EXIT(std::_Exit(WriteThroughABreak()), testing::ExitedWithCode(Cut), "");
}

TEST(WindowsOutputDeathTest, TheLastBytesOfARunNeverWait) {
  EXPECT_EXIT(
      {
        WriteOutputWithoutWaiting(FullPipe(), std::string(256 * 1024, 'x'), Encoding::Bytes);
        std::_Exit(Done);
      },
      testing::ExitedWithCode(Done), "");
}

// Console text as the console gets it: the terminal presenter's UTF-8, cut
// anywhere by its buffer, and the plain stream's CP437 bytes.
std::wstring AsConsoleText(const std::vector<std::string>& pieces, Encoding encoding, size_t capacity = 4096) {
  Utf8Pieces joining;
  std::wstring shown;
  wchar_t text[4096];
  auto convert = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      ConsoleText converted = ToConsoleText(bytes, encoding, text, capacity);
      shown.append(text, converted.Length);
      bytes.remove_prefix(converted.Taken);
    }
  };
  for (const std::string& piece : pieces) {
    std::string_view bytes = piece;
    if (encoding != Encoding::Utf8Text) {
      convert(bytes);
      continue;
    }
    convert(joining.Completed(bytes));
    convert(joining.Whole(bytes));
  }
  return shown;
}

TEST(WindowsOutput, ConsoleTextShowsThePcsGlyphsWhereverItIsCut) {
  const std::string frame = "\xE2\x95\x94\xE2\x95\x90\xC2\xB0\xF0\x9F\x98\x80";  // U+2554 U+2550 U+00B0 U+1F600
  const std::wstring shown = L"\u2554\u2550\u00B0\U0001F600";
  for (size_t cut = 0; cut <= frame.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(AsConsoleText({frame.substr(0, cut), frame.substr(cut)}, Encoding::Utf8Text), shown);
    // And where the conversion's own room ends inside a character.
    EXPECT_EQ(AsConsoleText({frame}, Encoding::Utf8Text, cut + 2), shown);
  }
  EXPECT_EQ(AsConsoleText({"a\xE2", "\x95",
                           "\x94"
                           "b"},
                          Encoding::Utf8Text),
            L"a\u2554b");
  EXPECT_EQ(AsConsoleText({"\xC9\xCD\xF8 \x01"}, Encoding::Cp437Text), L"\u2554\u2550\u00B0 \x01");
}

}  // namespace
