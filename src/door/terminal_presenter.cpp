#include "door/terminal_presenter.hpp"

#include <algorithm>

#include "door/code_page.hpp"

namespace {

constexpr std::uint8_t DefaultColours = 0x07;
// The PC's colour numbers in the order of the terminal's colour numbers.
constexpr char PcToAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

// What is shown is forgotten once the cursor is located.
void TerminalPresenter::Restart(bool useColour) {
  useColour_ = useColour;
  rendition_ = -1;
  located_ = false;
  streamColumn_ = 0;
}

void TerminalPresenter::CharacterWritten(ScreenCell written) {
  if (!located_) Stream(written);
}

// A line feed keeps the column, as the PC's does; the terminal's own may go
// back to the left edge too (onlcr), so away from it one that cannot is sent.
// Once the text has reached the right edge, the terminal's wrap decides
// where the cursor is.
void TerminalPresenter::Stream(ScreenCell written) {
  switch (written.Char) {
    case 7:  // Tone rings it
      return;
    case 8:
      output_.Append('\b');
      if (streamColumn_ > 1) --streamColumn_;
      return;
    case 10:
      output_.Append(streamColumn_ == 1 ? "\n" : "\x1b" "D");
      return;
    case 13:
      output_.Append('\r');
      streamColumn_ = 1;
      return;
    default:
      SetRendition(written.Attribute);
      output_.Append(CodePageGlyph(written.Char));
      if (streamColumn_ > 0) ++streamColumn_;
      if (columns_ > 0 && streamColumn_ > columns_) streamColumn_ = 0;
  }
}

void TerminalPresenter::CursorLocated() {
  located_ = true;
  shown_.assign(shown_.size(), ShownCell{});
  cursorColumn_ = 0;
}

// A located cursor is placed afresh by every operation anyway.
void TerminalPresenter::ReturnToCursor() {
  if (located_ || streamColumn_ == 0) return;
  output_.Append('\r');
  if (streamColumn_ == 1) return;
  output_.Append("\x1b[");
  AppendNumber(streamColumn_ - 1);
  output_.Append('C');
}

void TerminalPresenter::ColumnSet(int column) {
  if (located_) return;
  streamColumn_ = column;
  ReturnToCursor();
}

void TerminalPresenter::LineEndCleared(std::uint8_t attribute) {
  if (located_) return;
  SetRendition(attribute);
  output_.Append("\x1b[K");
}

void TerminalPresenter::Fit(const Screen& screen) {
  if (screen.Columns() == columns_ && screen.Rows() == rows_) return;
  columns_ = screen.Columns();
  rows_ = screen.Rows();
  shown_.assign(static_cast<size_t>(columns_ * rows_), ShownCell{});
}

// A window as wide as the screen scrolls on the terminal too, so the sysop's
// scrollback keeps the lines; a narrower one is simply redrawn.
void TerminalPresenter::WindowScrolled(Screen& screen, const Window& window) {
  Fit(screen);
  if (!located_) return;  // the stream's line feed scrolled the terminal
  if (window.Left != 1 || window.Right != columns_) {
    screen.MarkChanged(window);
    return;
  }
  bool wholeScreen = window.Top == 1 && window.Bottom == rows_;
  if (!wholeScreen) {
    output_.Append("\x1b[");
    AppendNumber(window.Top);
    output_.Append(';');
    AppendNumber(window.Bottom);
    output_.Append('r');
    cursorColumn_ = 0;
  }
  MoveCursor(1, window.Bottom);
  output_.Append('\n');
  if (!wholeScreen) output_.Append("\x1b[r");
  cursorColumn_ = 0;
  auto rowStart = [this](int row) { return shown_.begin() + (row - 1) * columns_; };
  std::copy(rowStart(window.Top + 1), rowStart(window.Bottom + 1), rowStart(window.Top));
  std::fill(rowStart(window.Bottom), rowStart(window.Bottom + 1), ShownCell{});
}

void TerminalPresenter::Show(Screen& screen, int cursorColumn, int cursorRow) {
  Fit(screen);
  if (!located_) {
    screen.ClearChanges();
    output_.Flush();
    return;
  }
  for (int row = 1; row <= rows_; ++row) {
    for (int column = screen.ChangedFrom(row); column <= screen.ChangedTo(row); ++column) {
      const ScreenCell& cell = screen.Cell(column, row);
      const ShownCell& shown = Shown(column, row);
      if (!shown.Known || !(shown.Cell == cell)) Draw(column, row, cell);
    }
  }
  screen.ClearChanges();
  MoveCursor(cursorColumn, cursorRow);
  output_.Flush();
  // Between operations the terminal is not ours alone: its own echo of a
  // typed key (the ^C of a break among them) moves the cursor.
  cursorColumn_ = 0;
}

void TerminalPresenter::Draw(int column, int row, ScreenCell cell) {
  MoveCursor(column, row);
  SetRendition(cell.Attribute);
  output_.Append(CodePageGlyph(cell.Char));
  Shown(column, row) = {cell, true};
  // After the last column the terminal holds the cursor back until the next
  // character; rather than model that, the next draw positions it afresh.
  cursorColumn_ = column < columns_ ? column + 1 : 0;
}

void TerminalPresenter::MoveCursor(int column, int row) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  output_.Append("\x1b[");
  AppendNumber(row);
  output_.Append(';');
  AppendNumber(column);
  output_.Append('H');
  cursorColumn_ = column;
  cursorRow_ = row;
}

void TerminalPresenter::SetRendition(std::uint8_t attribute) {
  if (!useColour_ || attribute == rendition_) return;
  rendition_ = attribute;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  output_.Append("\x1b[0");
  if ((attribute & 0x7F) != DefaultColours) {
    output_.Append(foreground >= 8 ? ";9" : ";3");
    output_.Append(PcToAnsiColour[foreground & 7]);
    output_.Append(";4");
    output_.Append(PcToAnsiColour[background]);
  }
  if (attribute & 0x80) output_.Append(";5");
  output_.Append('m');
}

void TerminalPresenter::AppendNumber(int value) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (length > 0) output_.Append(digits[--length]);
}
