#include "door/ansi.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "door/console.hpp"
#include "support/ansi_bytes.hpp"
#include "support/ansi_invariants.hpp"

namespace {

using namespace std::literals;

constexpr std::uint8_t Plain = 0x07;
const std::string BlankRow(80, ' ');

void Start() {
  ConsoleStartDetached(80, 25);
  AnsiReset();
}

// Cells expected from a column on, all in one attribute.
struct Run {
  int Column;
  int Row;
  std::string_view Text;
  std::uint8_t Attribute = Plain;
};

// Bytes into a fresh 80 x 25 screen: the cells, the cursor and the escape
// text left pending.
struct Case {
  std::string Input;
  std::vector<Run> Shown;
  int CursorColumn;
  int CursorRow;
  std::string Pending = "";
};

void ExpectRun(const Run& run) {
  for (int i = 0; i < static_cast<int>(run.Text.size()); ++i) {
    const ScreenCell cell = ConsoleCell(run.Column + i, run.Row);
    EXPECT_EQ(cell.Char, static_cast<std::uint8_t>(run.Text[static_cast<std::size_t>(i)]))
        << "column " << run.Column + i << ", row " << run.Row;
    EXPECT_EQ(cell.Attribute, run.Attribute) << "column " << run.Column + i << ", row " << run.Row;
  }
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.Input));
    Start();
    Feed(c.Input);
    for (const Run& run : c.Shown) ExpectRun(run);
    EXPECT_EQ(ConsoleCursorColumn(), c.CursorColumn);
    EXPECT_EQ(ConsoleCursorRow(), c.CursorRow);
    EXPECT_EQ(Ansi.Pending.View(), c.Pending);
  }
}

TEST(AnsiCursor, MovesClampAndIgnoreAsCallersExpect) {
  RunCases({
      {"\x1b[5;10H", {}, 10, 5},
      {"\x1b[5;10f", {}, 10, 5},
      {"\x1b[3;3H\x1b[H", {}, 1, 1},
      {"\x1b[3;3H\x1b[;H", {}, 1, 1},
      {"\x1b[3;3H\x1b[;;;H", {}, 1, 1},
      {"\x1b[3;3H\x1b[;5H", {}, 5, 1},
      {"\x1b[3;3H\x1b[7H", {}, 1, 7},
      {"\x1b[3;3H\x1b[0;0H", {}, 1, 1},
      {"\x1b[3;3H\x1b[25;80H", {}, 80, 25},
      {"\x1b[3;3H\x1b[30;90H", {}, 3, 3},
      {"\x1b[3;3H\x1b[26;1H", {}, 3, 3},
      {"\x1b[3;3H\x1b[1;81H", {}, 3, 3},
      // A parameter of three digits shows what is left of the sequence.
      {"\x1b[5;123H", {{1, 1, "\x1b[123H"}}, 1, 5},
      {"\x1b[100;5H", {{1, 1, "\x1b[100;5H"}}, 1, 1},

      {"\x1b[3;5H\x1b[10A", {}, 5, 1},
      {"\x1b[3;5H\x1b[2A", {}, 5, 1},
      {"\x1b[3;5H\x1b[A", {}, 5, 2},
      {"\x1b[3;5H\x1b[0A", {}, 5, 3},
      {"\x1b[A", {}, 1, 1},
      {"\x1b[5;10H\x1b[123A", {{10, 5, "\x1b[123A"}}, 16, 4},
      {"\x1b[5;75H\x1b[123A", {{75, 5, "\x1b[123A"}}, 1, 5},
      {"\x1b[5;1H\x1b[1234A", {{1, 5, "\x1b[1234A"}}, 8, 4},

      {"\x1b[20;5H\x1b[10B", {}, 5, 25},
      {"\x1b[5;5H\x1b[20B", {}, 5, 25},
      {"\x1b[5;5H\x1b[99B", {}, 5, 25},
      {"\x1b[25;5H\x1b[B", {}, 5, 25},
      {"\x1b[5;5H\x1b[B", {}, 5, 6},

      {"\x1b[1;75H\x1b[10C", {}, 80, 1},
      {"\x1b[1;80H\x1b[C", {}, 80, 1},
      {"\x1b[C", {}, 2, 1},
      {"\x1b[1;5H\x1b[10D", {}, 1, 1},
      {"\x1b[1;5H\x1b[4D", {}, 1, 1},
      {"\x1b[1;5H\x1b[D", {}, 4, 1},
      {"\x1b[D", {}, 1, 1},
  });
}

TEST(AnsiCursor, SavedPositionIsRestoredOnce) {
  RunCases({
      {"\x1b[3;4H\x1b[s\x1b[10;20H\x1b[u", {}, 4, 3},
      {"\x1b[3;4H\x1b[s\x1b[10;20H\x1b[u\x1b[12;2H\x1b[u", {}, 2, 12},
      {"\x1b[10;20H\x1b[u", {}, 20, 10},
      {"\x1b[5;5s\x1b[9;9H\x1b[u", {}, 1, 1},
  });
  Start();
  Feed("\x1b[3;4H\x1b[s");
  EXPECT_EQ(Ansi.SavedRow, 3);
  EXPECT_EQ(Ansi.SavedColumn, 4);
  Feed("\x1b[u");
  EXPECT_EQ(Ansi.SavedRow, -1);
  EXPECT_EQ(Ansi.SavedColumn, -1);
}

TEST(AnsiControls, ActOnTheScreenAsTheDoorExpects) {
  RunCases({
      {"\t", {}, 8, 1},
      {"abcdefghij\x1b[1;1H\t", {{1, 1, "abcdefghij"}}, 8, 1},
      {"\x1b[1;8H\t", {}, 16, 1},
      {"\x1b[1;71H\t", {}, 72, 1},
      {"\x1b[1;72H\t", {}, 1, 2},
      {"\x1b[1;75H\t", {}, 1, 2},
      {"\x1b[1;80H\t", {}, 1, 2},
      {"\x1b[2;1Hx\x1b[25;75H\t", {{1, 1, "x"}}, 1, 25},

      {"ab\b", {{1, 1, "a "}}, 2, 1},
      {"\x1b[44mab\b", {{1, 1, "a ", 0x17}}, 2, 1},
      {"\b", {}, 1, 1},
      {"\x1b[6;79Hyz\x1b[7;1H\b", {{79, 6, "y "}, {1, 7, " "}}, 80, 6},

      {"a\ab", {{1, 1, "ab"}}, 3, 1},
      {"\x1b[44mab\f" "c", {{1, 1, "c", 0x17}, {2, 1, " "}, {80, 25, " "}}, 2, 1},
      {"\x1b[5;5Hx\v", {{5, 5, "x"}}, 1, 1},
      {"ab\n", {{1, 1, "ab"}}, 3, 2},
      // The row scrolled in is blank in black, whatever the colours.
      {"\x1b[25;1H\x1b[44ma\n", {{1, 24, "a", 0x17}, {1, 25, " "}}, 2, 25},
      {"abc\rd", {{1, 1, "dbc"}}, 2, 1},
      {"\x01\x7f\xdb"s + "\0"s, {{1, 1, "\x01\x7f\xdb\0"sv}}, 5, 1},
  });
}

TEST(AnsiEscapes, MalformedTooLongAndUnknownShowLiterally) {
  const std::string params48(48, '1');
  const std::string params49(49, '1');
  RunCases({
      // Both ESCs show: the second one starts nothing.
      {"\x1b\x1b", {{1, 1, "\x1b\x1b"}}, 3, 1},
      {"\x1bx", {{1, 1, "\x1bx"}}, 3, 1},
      {"\x1b" "A", {{1, 1, "\x1b" "A"}}, 3, 1},
      {"\x1b[[", {{1, 1, "\x1b[["}}, 4, 1},
      {"\x1b[5\x1b[2J", {{1, 1, "\x1b[5\x1b[2J"}}, 8, 1},
      {"\x1b[12x", {{1, 1, "\x1b[12x"}}, 6, 1},
      {"\x1b[?25h", {{1, 1, "\x1b[?25h"}}, 7, 1},
      {"\x1b[\n", {{1, 1, "\x1b[ "}}, 3, 2},
      {"\x1b[2;2\r", {{1, 1, "\x1b[2;2"}}, 1, 1},

      {"\x1b", {{1, 1, " "}}, 1, 1, "\x1b"},
      {"\x1b[", {{1, 1, " "}}, 1, 1, "\x1b["},
      {"\x1b[1;2", {{1, 1, " "}}, 1, 1, "\x1b[1;2"},
      {"\x1b[" + params48, {{1, 1, " "}}, 1, 1, "\x1b[" + params48},
      {"\x1b[" + params49, {{1, 1, "\x1b[" + params49}}, 52, 1},
      {"\x1b[" + params49 + "m", {{1, 1, "\x1b[" + params49 + "m"}}, 53, 1},
      {"\x1b[3;3H\x1b[" + std::string(48, ';') + "H", {{1, 1, " "}}, 1, 1},

      {"\x1b[100m" "x", {{1, 1, "\x1b[100mx"}}, 8, 1},
      {"\x1b[007m" "x", {{1, 1, "\x1b[007mx"}}, 8, 1},
  });
}

TEST(AnsiErase, BlanksWholeRowsAndLineEnds) {
  const std::string_view blankRow = BlankRow;
  RunCases({
      {"\x1b[44mxyz\x1b[2J", {{1, 1, "   "}, {80, 25, " "}}, 1, 1},
      {"\x1b[1;44mx\x1b[2J", {{1, 1, " ", 0x0F}}, 1, 1},
      {"xyz\x1b[J", {{1, 1, "xyz"}}, 4, 1},
      {"xyz\x1b[3J", {{1, 1, "xyz"}}, 4, 1},
      {"\x1b[4;1Haaa\x1b[5;1Hbbbbbbbbbbbb\x1b[25;1Hzzz\x1b[5;10H\x1b[0J",
       {{1, 4, "aaa"}, {1, 5, blankRow}, {1, 25, blankRow}},
       10,
       5},
      {"\x1b[1;1Haaa\x1b[5;1Hbbbbbbbbbbbb\x1b[6;1Hccc\x1b[5;10H\x1b[1J",
       {{1, 1, blankRow}, {1, 5, blankRow}, {1, 6, "ccc"}},
       10,
       5},
      {"abc\x1b[1;2H\x1b[0J", {{1, 1, blankRow}}, 2, 1},
      {"\x1b[44mabc\x1b[5;10H\x1b[0J", {{1, 1, "abc", 0x17}}, 10, 5},
      // The blanks take the foreground of the last character shown.
      {"\x1b[5;1H\x1b[33;44mbbb\x1b[5;2H\x1b[0J", {{1, 5, "   ", 0x06}}, 2, 5},

      {"abcdef\x1b[1;3H\x1b[K", {{1, 1, "ab    "}}, 3, 1},
      {"\x1b[44mabcdef\x1b[1;3H\x1b[K", {{1, 1, "ab", 0x17}, {3, 1, "    ", 0x17}, {80, 1, " ", 0x17}}, 3, 1},
      {"\x1b[44mab\x1b[0m\x1b[1;1H\x1b[K", {{1, 1, "  ", 0x17}}, 1, 1},
      {"\x1b[44mab\x1b[K" "c", {{1, 1, "abc", 0x17}, {4, 1, " ", 0x17}}, 4, 1},
      {"\x1b[1;79Hxy\x1b[1;80H\x1b[K", {{79, 1, "x "}}, 80, 1},
      {"\x1b[5Kabc", {{1, 1, "abc"}}, 4, 1},
  });
  Start();
  Feed("\x1b[5;10H\x1b[0J");
  EXPECT_EQ(Ansi.Param, 0);
  EXPECT_EQ(Ansi.ParamColumn, 10);
  EXPECT_EQ(Ansi.ParamRow, 5);
}

TEST(AnsiRendition, ColoursBoldBlinkAndReverseReachTheCells) {
  RunCases({
      {"x", {{1, 1, "x"}}, 2, 1},
      {"\x1b[1mx", {{1, 1, "x", 0x0F}}, 2, 1},
      {"\x1b[1m\x1b[34mx", {{1, 1, "x", 0x09}}, 2, 1},
      {"\x1b[1;31mx", {{1, 1, "x", 0x0C}}, 2, 1},
      {"\x1b[31;1mx", {{1, 1, "x", 0x0C}}, 2, 1},
      {"\x1b[1mx\x1b[31my", {{1, 1, "x", 0x0F}, {2, 1, "y", 0x0C}}, 3, 1},
      {"\x1b[5mx", {{1, 1, "x", 0x87}}, 2, 1},
      {"\x1b[05mx", {{1, 1, "x", 0x87}}, 2, 1},
      {"\x1b[5;44mx", {{1, 1, "x", 0x97}}, 2, 1},
      {"\x1b[44mx", {{1, 1, "x", 0x17}}, 2, 1},
      {"\x1b[33;42mx", {{1, 1, "x", 0x26}}, 2, 1},
      {"\x1b[99mx", {{1, 1, "x"}}, 2, 1},
      // Reverse exchanges the stored colours at every application.
      {"\x1b[7mxy", {{1, 1, "xy", 0x70}}, 3, 1},
      {"\x1b[7mx\x1b[32my", {{1, 1, "x", 0x70}, {2, 1, "y", 0x27}}, 3, 1},
      {"\x1b[7mx\x1b[7my", {{1, 1, "x", 0x70}, {2, 1, "y", 0x07}}, 3, 1},
      {"\x1b[1;7mx", {{1, 1, "x", 0x70}}, 2, 1},
      {"\x1b[7;5mx", {{1, 1, "x", 0x70}}, 2, 1},
      // Resets: ESC[m, ESC[0m and an empty first parameter; ESC[;m has no
      // digit, so it reads no parameter at all.
      {"\x1b[1;44mx\x1b[my", {{1, 1, "x", 0x1F}, {2, 1, "y"}}, 3, 1},
      {"\x1b[1mx\x1b[0my", {{1, 1, "x", 0x0F}, {2, 1, "y"}}, 3, 1},
      {"\x1b[1m\x1b[;31mx", {{1, 1, "x", 0x04}}, 2, 1},
      {"\x1b[1m\x1b[;mx", {{1, 1, "x", 0x0F}}, 2, 1},
      // The literal text of a three-digit parameter is shown in bold already.
      {"\x1b[1;100mx", {{1, 1, "\x1b[100mx", 0x0F}}, 8, 1},
  });
}

// ANSI counts its colours black, red, green, yellow, blue, magenta, cyan,
// white; the PC black, blue, green, cyan, red, magenta, brown, white. Each
// foreground is shown plain and then bold (its bright form); each background
// under the plain white foreground.
TEST(AnsiRendition, EachColourReachesTheCellAsItsPcColour) {
  RunCases({
      {"\x1b[30mx\x1b[1my", {{1, 1, "x", 0x00}, {2, 1, "y", 0x08}}, 3, 1},
      {"\x1b[31mx\x1b[1my", {{1, 1, "x", 0x04}, {2, 1, "y", 0x0C}}, 3, 1},
      {"\x1b[32mx\x1b[1my", {{1, 1, "x", 0x02}, {2, 1, "y", 0x0A}}, 3, 1},
      {"\x1b[33mx\x1b[1my", {{1, 1, "x", 0x06}, {2, 1, "y", 0x0E}}, 3, 1},
      {"\x1b[34mx\x1b[1my", {{1, 1, "x", 0x01}, {2, 1, "y", 0x09}}, 3, 1},
      {"\x1b[35mx\x1b[1my", {{1, 1, "x", 0x05}, {2, 1, "y", 0x0D}}, 3, 1},
      {"\x1b[36mx\x1b[1my", {{1, 1, "x", 0x03}, {2, 1, "y", 0x0B}}, 3, 1},
      {"\x1b[37mx\x1b[1my", {{1, 1, "x", 0x07}, {2, 1, "y", 0x0F}}, 3, 1},
      {"\x1b[40mx", {{1, 1, "x", 0x07}}, 2, 1},
      {"\x1b[41mx", {{1, 1, "x", 0x47}}, 2, 1},
      {"\x1b[42mx", {{1, 1, "x", 0x27}}, 2, 1},
      {"\x1b[43mx", {{1, 1, "x", 0x67}}, 2, 1},
      {"\x1b[44mx", {{1, 1, "x", 0x17}}, 2, 1},
      {"\x1b[45mx", {{1, 1, "x", 0x57}}, 2, 1},
      {"\x1b[46mx", {{1, 1, "x", 0x37}}, 2, 1},
      {"\x1b[47mx", {{1, 1, "x", 0x77}}, 2, 1},
  });
}

struct StateCase {
  std::string_view Input;
  int Foreground;
  int Background;
  bool AttrChanged;
  bool Bold;
  bool Blink;
  bool Reverse;
};

TEST(AnsiRendition, StoredColoursAndFlags) {
  const StateCase cases[] = {
      {"", 7, 0, false, false, false, false},
      {"\x1b[1m", 7, 0, true, true, false, false},
      {"\x1b[1mx", 15, 0, false, true, false, false},
      {"\x1b[5mx", 23, 0, false, false, true, false},
      {"\x1b[1;5;7mx", 0, 31, false, true, true, true},
      {"\x1b[7mx\x1b[32mx", 7, 2, false, false, false, true},
      {"\x1b[38m", 7, 0, true, false, false, false},
      {"\x1b[39m", 7, 0, true, false, false, false},
      {"\x1b[48m", 7, 0, false, false, false, false},
      {"\x1b[1m\x1b[0m", 7, 0, true, false, false, false},
      {"\x1b[1;7mx\x1b[0m", 7, 0, false, false, false, false},
      {"\x1b[;31m", 4, 0, true, false, false, false},
      {"\x1b[47;30m", 0, 7, true, false, false, false},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(Printable(c.Input));
    Start();
    Feed(c.Input);
    EXPECT_EQ(Ansi.Foreground, c.Foreground);
    EXPECT_EQ(Ansi.Background, c.Background);
    EXPECT_EQ(Ansi.AttrChanged, c.AttrChanged);
    EXPECT_EQ(Ansi.Bold, c.Bold);
    EXPECT_EQ(Ansi.Blink, c.Blink);
    EXPECT_EQ(Ansi.Reverse, c.Reverse);
  }
}

TEST(AnsiReset, ForgetsPendingTextSavedCursorAndColours) {
  Start();
  Feed("\x1b[s\x1b[1;5;7;44mx\x1b[12");
  AnsiReset();
  EXPECT_TRUE(Ansi.Pending.Empty());
  EXPECT_EQ(Ansi.SavedRow, -1);
  EXPECT_EQ(Ansi.SavedColumn, -1);
  EXPECT_EQ(Ansi.Foreground, 7);
  EXPECT_EQ(Ansi.Background, 0);
  EXPECT_FALSE(Ansi.AttrChanged || Ansi.Bold || Ansi.Blink || Ansi.Reverse);
}

TEST(AnsiInvariants, HoldAfterEveryCharacterOfRandomInput) {
  struct Size {
    int Columns;
    int Rows;
  };
  // The interpreter keeps its 80 x 25 bounds on a console of any size.
  constexpr Size Sizes[] = {{80, 25}, {80, 25}, {80, 24}, {132, 43}, {40, 10}, {1, 1}};
  std::mt19937 random(20261222);
  for (int round = 0; round < 300; ++round) {
    const Size size = Sizes[static_cast<std::size_t>(round) % std::size(Sizes)];
    ConsoleStartDetached(size.Columns, size.Rows);
    AnsiReset();
    std::string input;
    for (int i = 0; i < 3000; ++i) {
      const std::uint8_t byte = RandomByte(random);
      input += static_cast<char>(byte);
      AnsiWriteChar(byte);
      const char* broken = BrokenAnsiInvariant();
      ASSERT_EQ(broken, nullptr) << broken << " on " << size.Columns << "x" << size.Rows << " after "
                                 << Printable(input);
    }
  }
}

}  // namespace
