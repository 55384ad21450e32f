#include "game/text_file.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "calendar/real_text.hpp"
#include "runtime/runtime.hpp"
#include "support/game_directory.hpp"
#include "support/scratch_directory.hpp"

namespace {

struct ReadCase {
  const char* what;
  std::string bytes;
  std::function<void(TextFile&)> reads;
  std::uint8_t pending;  // the channel's failure after the reads
};

// The channel's failure number, which the channel then forgets.
std::uint8_t Take(TextFile& file) {
  std::uint8_t number = file.Failed.Number;
  file.Failed = {};
  return number;
}

void RunReadCase(const ReadCase& c) {
  SCOPED_TRACE(c.what);
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR01.DAT", c.bytes);
  TextFile file;
  OpenForReading(file, "WAR01.DAT");
  ASSERT_EQ(Take(file), 0);
  c.reads(file);
  EXPECT_EQ(Take(file), c.pending);
  CloseFile(file);
  EXPECT_EQ(Take(file), 0);
}

const char End = static_cast<char>(EndMark);

TEST(TextFile, ReadingRules) {
  const ReadCase cases[] = {
      {"the token stops at a blank; SkipLine drops the rest", "12 abc\r\n7\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 12);
         SkipLine(f);
         EXPECT_EQ(ReadInteger(f), 7);
       },
       0},
      {"characters after the number", "12abc\r\n", [](TextFile& f) { EXPECT_EQ(ReadInteger(f), 0); }, 106},
      {"hexadecimal", "$1F\r\n", [](TextFile& f) { EXPECT_EQ(ReadInteger(f), 31); }, 0},
      {"negative", "-32768\r\n", [](TextFile& f) { EXPECT_EQ(ReadInteger(f), -32768); }, 0},
      {"tabs and control bytes separate", "\t\x01\x1f 42\r\n",
       [](TextFile& f) { EXPECT_EQ(ReadInteger(f), 42); }, 0},
      {"a blank line is skipped by a number", "\r\n5\r\n6\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 5);
         SkipLine(f);
         EXPECT_EQ(ReadInteger(f), 6);
       },
       0},
      {"only the first 32 bytes of a token count", std::string(32, '0') + "77\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 0);
         EXPECT_TRUE(AtEnd(f) == false);
         SkipLine(f);
         EXPECT_TRUE(AtEnd(f));
       },
       0},
      {"a name is cut to its maximum, the rest skipped", "ABCDEFGHIJKLMNOPQRST\r\nnext\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadName(f, 17), "ABCDEFGHIJKLMNOPQ");
         SkipLine(f);
         EXPECT_EQ(ReadName(f, 17), "next");
       },
       0},
      {"a name keeps blanks and stops at CR", " Sir  Knight \r\n",
       [](TextFile& f) { EXPECT_EQ(ReadName(f, 17), " Sir  Knight "); }, 0},
      {"an empty letter line takes the CR and the next line goes with the LF", "\r\nskipped\r\nX\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadLetter(f), '\r');
         SkipLine(f);
         EXPECT_EQ(ReadLetter(f), 'X');
       },
       0},
      {"a lone LF is an ordinary byte to SkipLine", "5\n6\n7\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 5);
         SkipLine(f);
         EXPECT_TRUE(AtEnd(f));
         EXPECT_EQ(ReadInteger(f), 0);
       },
       0},
      {"CR without LF ends a line of every kind too", "5\r Sir Knight\rT\r.5\r6\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 5);
         SkipLine(f);
         EXPECT_EQ(ReadName(f, 17), " Sir Knight");
         SkipLine(f);
         EXPECT_EQ(ReadLetter(f), 'T');
         SkipLine(f);
         EXPECT_EQ(RealText(ReadReal(f)), " 5.00000000000000E-0001");
         SkipLine(f);
         EXPECT_EQ(ReadInteger(f), 6);
       },
       0},
      {"the end of the file gives empty results and no error", "",
       [](TextFile& f) {
         EXPECT_TRUE(AtEnd(f));
         EXPECT_EQ(ReadInteger(f), 0);
         EXPECT_EQ(ReadName(f, 17), "");
         EXPECT_EQ(ReadLetter(f), End);
         SkipLine(f);
         EXPECT_TRUE(AtEnd(f));
       },
       0},
      {"a stored end mark stops numbers, names and SkipLine; a letter takes it",
       "5\x1a"
       "6\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 5);
         EXPECT_EQ(ReadInteger(f), 0);
         EXPECT_TRUE(AtEnd(f));
         SkipLine(f);
         EXPECT_EQ(ReadName(f, 17), "");
         EXPECT_EQ(ReadLetter(f), End);
         EXPECT_FALSE(AtEnd(f));
         EXPECT_EQ(ReadInteger(f), 6);
       },
       0},
      {"a blank after the last field is not the end", "5\r\n \r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 5);
         SkipLine(f);
         EXPECT_FALSE(AtEnd(f));
       },
       0},
  };
  for (const ReadCase& c : cases) RunReadCase(c);
}

TEST(TextFile, RealLines) {
  auto reads = [](const char* expected) {
    return [expected](TextFile& f) { EXPECT_EQ(RealText(ReadReal(f)), expected); };
  };
  const ReadCase cases[] = {
      {".5", ".5\r\n", reads(" 5.00000000000000E-0001"), 0},
      {"5.", "5.\r\n", reads(" 5.00000000000000E+0000"), 0},
      {"1e3", "  1e3 x\r\n", reads(" 1.00000000000000E+0003"), 0},
      {"the real form", "-5.47950000000000E+0003\r\n", reads("-5.47950000000000E+0003"), 0},
      {"1E", "1E\r\n", reads(" 0.00000000000000E+0000"), 106},
      {"an empty line before the end", "\r\n", reads(" 0.00000000000000E+0000"), 0},
      {"64 bytes are kept, the rest dropped", "1." + std::string(62, '0') + "9\r\n",
       reads(" 1.00000000000000E+0000"), 0},
  };
  for (const ReadCase& c : cases) RunReadCase(c);
}

TEST(TextFile, LinesAcrossTheBuffer) {
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += std::to_string(i * 37) + "\r\n";
  RunReadCase({"200 lines", bytes,
               [](TextFile& f) {
                 for (int i = 0; i < 200; ++i) {
                   ASSERT_EQ(ReadInteger(f), i * 37);
                   SkipLine(f);
                 }
                 EXPECT_TRUE(AtEnd(f));
               },
               0});
}

// Once the channel has failed nothing happens: no byte is consumed, reads
// give their empty results, and once the failure is taken the file is where
// it was.
TEST(TextFile, AFailureStopsEveryOperation) {
  RunReadCase({"pending", "12\r\nName\r\n",
               [](TextFile& f) {
                 f.Failed = FailureOf(106);
                 EXPECT_EQ(ReadInteger(f), 0);
                 EXPECT_EQ(ReadName(f, 17), "");
                 EXPECT_EQ(ReadLetter(f), End);
                 EXPECT_FALSE(AtEnd(f));
                 EXPECT_EQ(SkipLine(f).Number, 106);
                 EXPECT_EQ(Take(f), 106);
                 EXPECT_EQ(ReadInteger(f), 12);
                 SkipLine(f);
                 EXPECT_EQ(ReadName(f, 17), "Name");
               },
               0});
}

TEST(TextFile, ChannelInTheWrongMode) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR01.DAT", "1\r\n");
  TextFile file;
  EXPECT_EQ(ReadInteger(file), 0);
  EXPECT_EQ(Take(file), 104);
  WriteInteger(file, 1);
  EXPECT_EQ(Take(file), 105);
  CloseFile(file);
  EXPECT_EQ(Take(file), 103);
  OpenForReading(file, "WAR01.DAT");
  WriteLetter(file, 'T');
  EXPECT_EQ(Take(file), 105);
  CloseFile(file);
  EXPECT_EQ(Take(file), 0);
  OpenForReading(file, "WAR02.DAT");
  EXPECT_EQ(Take(file), 2);
  CloseFile(file);
  EXPECT_EQ(Take(file), 103);  // a failed open leaves the channel closed
}

TEST(TextFile, NameIsCutTo79Characters) {
  InGameDirectory here;
  std::string name(79, 'N');
  here.Dir().Write(name, "9\r\n");
  TextFile file;
  OpenForReading(file, name + "IGNORED");
  EXPECT_EQ(Take(file), 0);
  EXPECT_EQ(ReadInteger(file), 9);
  CloseFile(file);
}

TEST(TextFile, WritingForms) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR01.DAT", "old\r\n");
  TextFile file;
  CreateForWriting(file, "WAR01.DAT");
  ASSERT_EQ(Take(file), 0);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    WriteInteger(file, -i * 1000);
    EndLine(file);
    WriteInteger(file, 65535);
    EndLine(file);
    WriteLetter(file, 'T');
    EndLine(file);
    WriteName(file, ShortString(" a  name "));
    EndLine(file);
    expected += "-" + std::to_string(i * 1000) + "\r\n65535\r\nT\r\n a  name \r\n";
  }
  expected.replace(0, 1, "");                   // 0 has no sign
  EXPECT_EQ(dir.Read("WAR01.DAT"), "old\r\n");  // nothing shows until the close
  CloseFile(file);
  EXPECT_EQ(Take(file), 0);
  EXPECT_EQ(dir.Read("WAR01.DAT"), expected);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR01.DAT"});
}

std::string TokenOf(const TextFile& file) { return {file.Place.Token, static_cast<size_t>(file.Place.TokenLength)}; }

// Where reading stands in the file's own lines, for the words of a failure:
// the line of a number's token, the file's end passed and how many lines it
// held, and a line that LF line ends made run on to the end.
TEST(TextFile, ReadingPlace) {
  const ReadCase cases[] = {
      {"a blank line and a lone CR or LF each end a line", "\r\n1\r2\n\n3\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 1);
         EXPECT_EQ(f.Place.TokenLine, 2);
         EXPECT_EQ(ReadInteger(f), 2);
         EXPECT_EQ(f.Place.TokenLine, 3);
         EXPECT_EQ(ReadInteger(f), 3);
         EXPECT_EQ(f.Place.TokenLine, 5);
         EXPECT_FALSE(f.Place.PastEnd);
       },
       0},
      {"a read past the end, after the last line end", "5\r\n",
       [](TextFile& f) {
         ReadInteger(f);
         SkipLine(f);
         EXPECT_FALSE(f.Place.PastEnd);
         EXPECT_EQ(ReadInteger(f), 0);
         EXPECT_TRUE(f.Place.PastEnd);
         EXPECT_EQ(LinesRead(f.Place), 1);
       },
       0},
      {"a read past the end of a last line without its end", "5",
       [](TextFile& f) {
         ReadInteger(f);
         ReadInteger(f);
         EXPECT_TRUE(f.Place.PastEnd);
         EXPECT_EQ(LinesRead(f.Place), 1);
         EXPECT_EQ(f.Place.RunOnLine, 0);
       },
       0},
      {"a name read in an empty file", "",
       [](TextFile& f) {
         ReadName(f, 17);
         EXPECT_TRUE(f.Place.PastEnd);
         EXPECT_EQ(LinesRead(f.Place), 0);
       },
       0},
      {"an empty name line is not the end", "\r\n",
       [](TextFile& f) {
         ReadName(f, 17);
         EXPECT_FALSE(f.Place.PastEnd);
       },
       0},
      {"a flag read past the end", "T\r\n",
       [](TextFile& f) {
         ReadLetter(f);
         SkipLine(f);
         ReadLetter(f);
         EXPECT_TRUE(f.Place.PastEnd);
       },
       0},
      {"a stored end mark is no end of the file", "\x1a\r\n",
       [](TextFile& f) {
         EXPECT_EQ(ReadInteger(f), 0);
         EXPECT_FALSE(f.Place.PastEnd);
         EXPECT_EQ(TokenOf(f), "");
       },
       0},
      {"LF line ends make the skipped line run on to the end", "1\r\n2\n3\n",
       [](TextFile& f) {
         ReadInteger(f);
         SkipLine(f);
         EXPECT_EQ(ReadInteger(f), 2);
         SkipLine(f);
         EXPECT_EQ(f.Place.RunOnLine, 2);
         EXPECT_EQ(LinesRead(f.Place), 3);
       },
       0},
      {"a line skipped to the end without an LF does not run on", "1\r\n2",
       [](TextFile& f) {
         ReadInteger(f);
         SkipLine(f);
         ReadInteger(f);
         SkipLine(f);
         EXPECT_EQ(f.Place.RunOnLine, 0);
       },
       0},
      {"a malformed token is kept", "12abc\r\n",
       [](TextFile& f) {
         ReadInteger(f);
         EXPECT_EQ(TokenOf(f), "12abc");
         EXPECT_FALSE(f.Place.TokenCut);
       },
       106},
      {"a long token keeps its first 20 bytes", "\r\n" + std::string(25, '9') + "\r\n",
       [](TextFile& f) {
         ReadInteger(f);
         EXPECT_EQ(TokenOf(f), std::string(20, '9'));
         EXPECT_TRUE(f.Place.TokenCut);
         EXPECT_EQ(f.Place.TokenLine, 2);
       },
       106},
  };
  for (const ReadCase& c : cases) RunReadCase(c);
}

// A channel that failed never replaces the game: whatever failed, or a game
// that would outgrow what any load takes (127 lines of 255 characters and CR
// LF), which fails as one larger than any game.
TEST(TextFile, CloseAfterAFailureKeepsTheOldFile) {
  const struct {
    const char* What;
    std::function<void(TextFile&)> Writes;
    std::uint8_t Number;
    FileFailure Cause;
  } cases[] = {
      {"a failure",
       [](TextFile& f) {
         WriteInteger(f, 5);
         f.Failed = FailureOf(106);
       },
       106, FileFailure::None},
      {"a byte past the largest game",
       [](TextFile& f) {
         const ShortString longest(std::string(LongestLineText, 'x'));
         for (int line = 0; line < GameFileLines; ++line) {
           WriteName(f, longest);
           EndLine(f);
         }
         EXPECT_EQ(f.Failed.Number, 0) << "the largest game";
         WriteLetter(f, 'T');
       },
       201, FileFailure::LargerThanAnyGame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    dir.Write("WAR01.DAT", "old\r\n");
    TextFile file;
    CreateForWriting(file, "WAR01.DAT");
    c.Writes(file);
    EXPECT_EQ(file.Failed.Cause, c.Cause);
    EXPECT_EQ(CloseFile(file).Number, c.Number);
    EXPECT_EQ(dir.Read("WAR01.DAT"), "old\r\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR01.DAT"});
  }
}

// The check gives the channel's failure the game and the check's own place;
// a failure that brought its own place keeps it. Nothing failed, nothing found.
TEST(TextFile, CheckFileGivesTheFailureItsGameAndPlace) {
  TextFile file;
  EXPECT_FALSE(CheckFile(file, 7));
  file.Failed = FailureOf(106, {});
  const unsigned checked = std::source_location::current().line() + 1;
  GameFailure failed = CheckFile(file, 7);
  EXPECT_EQ(failed.Number, 106);
  EXPECT_EQ(failed.Game, 7);
  EXPECT_EQ(failed.Place.line(), checked);
  EXPECT_STREQ(SourceFileName(failed.Place.file_name()), "text_file_test.cpp");
  const unsigned own = std::source_location::current().line() + 1;
  file.Failed = FailureOf(205);
  EXPECT_EQ(CheckFile(file, 7).Place.line(), own);
}

}  // namespace
