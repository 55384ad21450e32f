/*
 * Plays a stream of characters with ANSI escape sequences out on the console. AnsiWriteChar
 * gathers a sequence in Ansi.Pending until its final letter arrives, then runs that letter's
 * handler from a table; handlers with parameters take them off the front of Pending through
 * AnsiNextParam. Plain text, and sequences that are not understood, go to AnsiPutChar, which sets
 * the stored colours before it acts on the character. Bold, blink and reverse are only noted in
 * Ansi and are worked into the colours at the next character put. That state is global, so a
 * sequence may be spread over many calls.
 */
#include "door/ansi.hpp"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "door/console.hpp"

AnsiState Ansi;

namespace {

constexpr char Esc = 27;
constexpr int Columns = 80;
constexpr int Rows = 25;
// ESC [ and 48 parameter characters; one more shows the whole text.
constexpr int LongestPending = 50;
// Parameters start after ESC [.
constexpr int FirstParamAt = 2;
constexpr std::size_t MostParamDigits = 3;

constexpr std::string_view Digits = "0123456789";
constexpr std::string_view ParamChars = "0123456789;";
constexpr std::string_view FinalLetters = "ABCDHJKfmsu";

// The PC colour number of each ANSI colour number.
constexpr std::int16_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int BellHertz = 2000;
constexpr int BellMilliseconds = 75;

constexpr bool In(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

constexpr bool IsSequenceChar(char c) { return In(ParamChars, c) || In(FinalLetters, c); }

std::int16_t AtLeastOne(std::int16_t value) { return value < 1 ? std::int16_t{1} : value; }

// The values stored are cursor positions and colour numbers below 32.
std::int16_t Narrow(int value) { return static_cast<std::int16_t>(value); }

// The text goes through AnsiPutChar, not AnsiWriteChar, so the ESC in it is drawn as a character
// and cannot start a sequence again.
void ShowPendingWith(char c) {
  AnsiPutText(Ansi.Pending + c);
  Ansi.Pending.Clear();
}

// AttrChanged need not be set for this: AnsiPutChar passes both stored colours to the console for
// each character.
void ResetAttributes() {
  Ansi.Foreground = 7;
  Ansi.Background = 0;
  Ansi.Bold = false;
  Ansi.Blink = false;
  Ansi.Reverse = false;
}

// Applied to the stored colours themselves: while reverse stays set, every
// later application exchanges them again, as callers' screens expect.
void ApplyAttributes() {
  // Bold and blink go in before the exchange, so under reverse they end up in the background. Bold
  // on 7 over 0 gives 15, the exchange gives 0 over 15, and ConsoleSetBackground keeps 15 & 7 = 7.
  if (Ansi.Bold) Ansi.Foreground = Narrow(Ansi.Foreground | 8);
  if (Ansi.Blink) Ansi.Foreground = Narrow(Ansi.Foreground | 16);
  if (Ansi.Reverse) {
    const std::int16_t foreground = Ansi.Foreground;
    Ansi.Foreground = Ansi.Background;
    Ansi.Background = foreground;
  }
  Ansi.AttrChanged = false;
}

// A cursor move's count, no parameter counting as one. It is read before the
// cursor is: a parameter shown literally has moved the cursor.
int MoveCount(char letter) {
  Ansi.Param = AnsiNextParam(letter);
  if (Ansi.Param == -1) Ansi.Param = 1;
  return Ansi.Param;
}

// The four relative moves stop at the screen's edge: from row 3 a count of 5 gives -2, hence row
// 1. ConsoleSetCursor ignores a position outside its window, so without the limit the cursor would
// not move at all.
void CursorUp(char letter) {
  const int count = MoveCount(letter);
  const int row = ConsoleCursorRow() - count;
  ConsoleSetCursor(ConsoleCursorColumn(), row < 1 ? 1 : row);
}

void CursorDown(char letter) {
  const int count = MoveCount(letter);
  const int row = ConsoleCursorRow() + count;
  ConsoleSetCursor(ConsoleCursorColumn(), row > Rows ? Rows : row);
}

void CursorForward(char letter) {
  const int count = MoveCount(letter);
  const int column = ConsoleCursorColumn() + count;
  ConsoleSetCursor(column > Columns ? Columns : column, ConsoleCursorRow());
}

void CursorBack(char letter) {
  const int count = MoveCount(letter);
  const int column = ConsoleCursorColumn() - count;
  ConsoleSetCursor(column < 1 ? 1 : column, ConsoleCursorRow());
}

// The row stands first in the sequence and each read uses up a parameter, so the order of the two
// reads matters. An empty row, as in ESC [;5H, reads as 0 and is raised to 1. A position off the
// screen is dropped, not limited as in the relative moves.
void CursorPosition(char letter) {
  Ansi.ParamRow = AtLeastOne(AnsiNextParam(letter));
  Ansi.ParamColumn = AtLeastOne(AnsiNextParam(letter));
  if (Ansi.ParamColumn > Columns || Ansi.ParamRow > Rows) return;
  ConsoleSetCursor(Ansi.ParamColumn, Ansi.ParamRow);
}

// Whole rows are blanked, the cursor's row included, and the cursor kept.
void EraseRows(int top, int bottom) {
  // Narrowing the window confines the clearing to these rows. ConsoleSetWindow moves the cursor to
  // the window's top left, so the full window must be back before the cursor returns to the place
  // EraseInDisplay noted in ParamColumn and ParamRow.
  ConsoleSetWindow(1, top, Columns, bottom);
  ConsoleSetBackground(0);
  ConsoleClearWindow();
  ConsoleSetWindow(1, 1, Columns, Rows);
  ConsoleSetCursor(Ansi.ParamColumn, Ansi.ParamRow);
}

void EraseInDisplay(char letter) {
  Ansi.Param = AnsiNextParam(letter);
  if (Ansi.Param == 2) {
    // Clearing the window also takes the cursor to its top left, so this case does not keep the
    // cursor as 0 and 1 do.
    ConsoleSetBackground(0);
    ConsoleClearWindow();
    return;
  }
  if (Ansi.Param != 0 && Ansi.Param != 1) return;
  Ansi.ParamColumn = Narrow(ConsoleCursorColumn());
  Ansi.ParamRow = Narrow(ConsoleCursorRow());
  if (Ansi.Param == 0) EraseRows(Ansi.ParamRow, Rows);
  else EraseRows(1, Ansi.ParamRow);
}

// In the attribute of the last character shown, not of any newer colours.
void EraseInLine(char) {
  ConsoleClearLineEnd();
  ConsoleSetBackground(0);
}

void SelectRendition(std::int16_t n) {
  if (n == 0) ResetAttributes();
  if (n == 1) Ansi.Bold = true;
  if (n == 5) Ansi.Blink = true;
  if (n == 7) Ansi.Reverse = true;
  // 31 picks PcColour[1], which is 4. That drops a bold bit applied earlier, but Bold is still set
  // and the next application adds it again: 4 | 8 = 12.
  if (n >= 30 && n <= 37) Ansi.Foreground = PcColour[n - 30];
  if (n >= 40 && n <= 47) Ansi.Background = PcColour[n - 40];
  // 38 and 39 change nothing yet still ask for an application.
  if (n == 1 || n == 5 || n == 7 || (n >= 30 && n <= 47)) Ansi.AttrChanged = true;
}

void SelectGraphicRendition(char letter) {
  if (Ansi.Pending.Length() == FirstParamAt) ResetAttributes();
  // The closing -1 passes through SelectRendition too, where it matches nothing: ESC [1;31m gives
  // 1, 31, -1.
  do {
    Ansi.Param = AnsiNextParam(letter);
    SelectRendition(Ansi.Param);
  } while (Ansi.Param != -1);
}

void SaveCursor(char) {
  Ansi.SavedRow = Narrow(ConsoleCursorRow());
  Ansi.SavedColumn = Narrow(ConsoleCursorColumn());
}

void RestoreCursor(char) {
  // A saved position serves once; a second restore without a new save leaves the cursor where it
  // is.
  if (Ansi.SavedRow > -1) ConsoleSetCursor(Ansi.SavedColumn, Ansi.SavedRow);
  Ansi.SavedRow = -1;
  Ansi.SavedColumn = -1;
}

struct FinalLetterAction {
  char Letter;
  void (*CarryOut)(char letter);
};

constexpr FinalLetterAction FinalLetterActions[] = {
    {'A', CursorUp},       {'B', CursorDown},     {'C', CursorForward},
    {'D', CursorBack},     {'H', CursorPosition}, {'f', CursorPosition},
    {'J', EraseInDisplay}, {'K', EraseInLine},    {'m', SelectGraphicRendition},
    {'s', SaveCursor},     {'u', RestoreCursor},
};

constexpr const FinalLetterAction* ActionOf(char letter) {
  for (const FinalLetterAction& action : FinalLetterActions) {
    if (action.Letter == letter) return &action;
  }
  return nullptr;
}

// Equal sizes on top of a handler for each letter rule out a table entry whose letter is absent
// from FinalLetters and would therefore not be reached.
constexpr bool EveryFinalLetterActs() {
  for (char letter : FinalLetters) {
    if (ActionOf(letter) == nullptr) return false;
  }
  return std::size(FinalLetterActions) == FinalLetters.size();
}
static_assert(EveryFinalLetterActs());

}  // namespace

// Changes the interpreter's state only; the console's contents and cursor stay as they are.
void AnsiReset() {
  Ansi.Pending.Clear();
  Ansi.SavedRow = -1;
  Ansi.SavedColumn = -1;
  Ansi.Foreground = 7;
  Ansi.Background = 0;
  Ansi.AttrChanged = false;
  Ansi.Bold = false;
  Ansi.Blink = false;
  Ansi.Reverse = false;
}

void AnsiWriteChar(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  ShortString& pending = Ansi.Pending;
  if (c != Esc && pending.Empty()) {
    AnsiPutChar(byte);
  } else if (c == Esc) {
    // A second ESC shows the first one and starts nothing itself.
    if (pending.Empty()) pending.Append(Esc);
    else ShowPendingWith(c);
  } else if (pending.Length() == 1) {
    if (c == '[') pending.Append(c);
    else ShowPendingWith(c);
  } else if (c == '[' || !IsSequenceChar(c)) {
    ShowPendingWith(c);
  } else if (In(FinalLetters, c)) {
    // The handler reads its parameters from Pending, so clearing comes after it. The static_assert
    // above guarantees that the lookup finds an entry.
    ActionOf(c)->CarryOut(c);
    pending.Clear();
  } else {
    pending.Append(c);
    if (pending.Length() > LongestPending) {
      AnsiPutText(pending);
      pending.Clear();
    }
  }
}

void AnsiPutChar(std::uint8_t c) {
  if (Ansi.AttrChanged) ApplyAttributes();
  ConsoleSetForeground(Ansi.Foreground);
  ConsoleSetBackground(Ansi.Background);
  switch (c) {
    case 7:
      ConsoleToneOn(BellHertz);
      ConsoleDelay(BellMilliseconds);
      ConsoleToneOff();
      return;
    case 8:
      AnsiBackspace();
      return;
    case 9:
      AnsiTab();
      return;
    case 10:
    case 13:
      // A line feed on the last row scrolls, and the new row is filled in the current attribute;
      // background 0 keeps a coloured bar from appearing there.
      ConsoleSetBackground(0);
      ConsoleWriteChar(c);
      return;
    case 11:
      ConsoleSetCursor(1, 1);
      return;
    case 12:
      ConsoleSetBackground(0);
      ConsoleClearWindow();
      return;
    default:
      ConsoleWriteChar(c);
  }
}

void AnsiPutText(const ShortString& text) {
  for (char c : text.View()) AnsiPutChar(static_cast<std::uint8_t>(c));
}

// Each call shortens Pending: with 5;10 after ESC [ the first returns 5 and leaves 10, the second
// returns 10, the third -1.
std::int16_t AnsiNextParam(char finalLetter) {
  ShortString& pending = Ansi.Pending;
  if (pending.Length() <= FirstParamAt) return -1;
  const std::string_view params = pending.View().substr(FirstParamAt);
  // Separators alone count as no parameter, so this test must precede the one for a leading
  // semicolon, which returns 0.
  if (params.find_first_of(Digits) == std::string_view::npos) return -1;
  if (params[0] == ';') {
    pending.Erase(FirstParamAt, 1);
    return 0;
  }
  std::size_t count = 0;
  int value = 0;
  while (count < MostParamDigits && count < params.size() && In(Digits, params[count])) {
    value = value * 10 + (params[count] - '0');
    ++count;
  }
  if (count == MostParamDigits) {
    ShowPendingWith(finalLetter);
    return -1;
  }
  pending.Erase(FirstParamAt, static_cast<int>(count));
  if (pending.Length() > FirstParamAt && pending[FirstParamAt] == ';') pending.Erase(FirstParamAt, 1);
  return Narrow(value);
}

// Tab stops every eight columns; from the last stop on, a tab ends the line.
void AnsiTab() {
  int column = ConsoleCursorColumn();
  if (column < Columns) {
    // Steps at least once, so a tab on a stop goes on to the next: 10 goes to 16, and 16 to 24.
    do ++column;
    while (column % 8 != 0);
  }
  if (column == Columns) column = 1;
  ConsoleSetCursor(column, ConsoleCursorRow());
  if (column == 1) ConsoleNewLine();
}

// Destructive: the character to the left is blanked, at a row's start the
// last one of the row above.
void AnsiBackspace() {
  if (ConsoleCursorColumn() > 1) {
    ConsoleWriteChar(8);
    ConsoleWriteChar(' ');
    ConsoleWriteChar(8);
    return;
  }
  const int row = ConsoleCursorRow();
  if (row <= 1) return;
  ConsoleSetCursor(Columns, row - 1);
  ConsoleWriteChar(' ');
  // The blank written in the last column can wrap the cursor to the next row, so it is placed
  // again.
  ConsoleSetCursor(Columns, row - 1);
}
