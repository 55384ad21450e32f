#include "door/cursor_query.hpp"

#include "host/terminal.hpp"

namespace {

// Long enough for a slow link's round trip. A terminal that never answers
// costs it once: it is not asked again.
constexpr int ReplyTimeLimitMs = 5000;
constexpr int LargestNumber = 9999;
constexpr int EscapeByte = 0x1B;

bool IsDigit(int byte) { return byte >= '0' && byte <= '9'; }

// The reply is ESC [ row ; column R. Input was found empty before the
// question, so any other byte was typed while it travelled: it is dropped,
// as the reply behind it must still be read rather than left to the shell.
bool ReadReply(HostTerminal& terminal, int& column, int& row) {
  enum class Expect { Escape, Bracket, Row, Column } expect = Expect::Escape;
  int numbers[2] = {0, 0};
  int millisecondsLeft = ReplyTimeLimitMs;
  for (int byte; (byte = terminal.ReadByte(millisecondsLeft)) >= 0;) {
    int& number = numbers[expect == Expect::Column ? 1 : 0];
    if (byte == EscapeByte) {
      expect = Expect::Bracket;
      numbers[0] = numbers[1] = 0;
    } else if (expect == Expect::Bracket && byte == '[') {
      expect = Expect::Row;
    } else if ((expect == Expect::Row || expect == Expect::Column) && IsDigit(byte)) {
      if (number <= LargestNumber) number = number * 10 + (byte - '0');
    } else if (expect == Expect::Row && byte == ';') {
      expect = Expect::Column;
    } else if (expect == Expect::Column && byte == 'R') {
      row = numbers[0];
      column = numbers[1];
      return row >= 1 && column >= 1;
    } else {
      expect = Expect::Escape;
    }
  }
  return false;
}

}  // namespace

CursorAnswer AskCursorPosition(int& column, int& row) {
  HostTerminal& terminal = Terminal();
  if (!terminal.InForeground() || terminal.InputWaiting() || !terminal.EnterReplyMode())
    return CursorAnswer::NotAsked;
  // Line editing holds a line still being typed back; without it, it shows.
  if (terminal.InputWaiting()) {
    terminal.LeaveReplyMode();
    return CursorAnswer::NotAsked;
  }
  terminal.Write("\x1b[6n");
  const bool given = ReadReply(terminal, column, row);
  terminal.LeaveReplyMode();
  return given ? CursorAnswer::Given : CursorAnswer::NotGiven;
}
