#include "door/console.hpp"

#include "door/cursor_query.hpp"
#include "door/plain_presenter.hpp"
#include "door/terminal_presenter.hpp"
#include "host/terminal.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr std::uint8_t StartAttribute = 0x07;
constexpr int SilentToneHertz = 18;

struct Console {
  Screen Cells;
  Window Area;
  int CursorColumn = 1;  // screen coordinates
  int CursorRow = 1;
  std::uint8_t Attribute = StartAttribute;
  Presenter* Device = nullptr;
  // The model's cursor is where the device's is. On a terminal it is not at
  // first: the console finds out only when an operation needs to know.
  bool Located = true;
  bool TerminalAnswers = true;
  // Until then the cursor's column is known from a carriage return on, and
  // how far below its first row the run has gone, from its line feeds.
  bool ColumnCounted = true;
  int LinesDown = 0;
  // A terminal's screen is the sysop's too: the rows the run drew on are
  // its own, from RunTop to RunBottom (the model's, until located), and no
  // others.
  bool SharesScreen = false;
  int RunTop = 1;
  int RunBottom = 1;
};

Console console;

// Remembers a break that cut the console's output short: the console then
// acts on it at once, whatever operation it was in. Once the run ends no
// break can end a wait any more, so nothing waits.
class TerminalSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    if (ending_) Terminal().WriteWithoutWaiting(bytes);
    else if (Terminal().Write(bytes) == OutputEnd::CutByBreak) cutByBreak_ = true;
  }
  bool CutByBreak() const { return cutByBreak_; }
  void End() { ending_ = true; }

 private:
  bool cutByBreak_ = false;
  bool ending_ = false;
};

TerminalSink terminalSink;

ScreenCell Blank() { return {' ', console.Attribute}; }

void Present() {
  if (console.Device != nullptr) console.Device->Show(console.Cells, console.CursorColumn, console.CursorRow);
}

void PlaceCursor(int column, int row) {
  console.CursorColumn = column >= 1 && column <= console.Cells.Columns() ? column : 1;
  console.CursorRow = row >= 1 && row <= console.Cells.Rows() ? row : console.Cells.Rows();
}

void Start(int columns, int rows, int cursorColumn, int cursorRow, Presenter* device, bool located) {
  console.Cells.Resize(columns, rows);
  console.Area = {1, 1, columns, rows};
  PlaceCursor(cursorColumn, cursorRow);
  console.Attribute = StartAttribute;
  console.Device = device;
  console.Located = located;
  console.TerminalAnswers = true;
  console.ColumnCounted = located;
  console.LinesDown = 0;
  console.SharesScreen = !located;
  console.RunTop = console.RunBottom = console.CursorRow;
  if (located && device != nullptr) device->CursorLocated();
}

[[noreturn]] void StopOnBreak();

// An operation that needs the cursor's position. Text, carriage returns and
// line feeds never do: they go wherever the terminal's cursor is. When the
// terminal cannot be asked, or does not answer, the model's own guess
// stands: the last row, from the left edge on.
void Locate() {
  if (console.Located || !console.TerminalAnswers) return;
  int column = 0;
  int row = 0;
  CursorAnswer answer = AskCursorPosition(column, row);
  // A break ends the wait for the reply, and the run with it.
  if (answer == CursorAnswer::NotGiven && BreakPending()) StopOnBreak();
  if (answer == CursorAnswer::NotGiven) console.TerminalAnswers = false;
  if (answer != CursorAnswer::Given) return;
  PlaceCursor(column, row);
  console.RunBottom = console.CursorRow;
  console.RunTop = console.LinesDown < console.CursorRow ? console.CursorRow - console.LinesDown : 1;
  console.Located = true;
  console.ColumnCounted = true;
  console.Device->CursorLocated();
}

// An operation that puts the cursor at a position of its own choosing. On a
// terminal whose cursor cannot be found, it is not made: a guess would draw
// over the sysop's lines.
bool Placeable() {
  Locate();
  return console.Located;
}

void LineFeed() {
  if (!console.Located) ++console.LinesDown;
  if (console.CursorRow < console.Area.Bottom) {
    ++console.CursorRow;
    if (console.CursorRow > console.RunBottom) console.RunBottom = console.CursorRow;
    return;
  }
  if (console.RunTop > console.Area.Top) --console.RunTop;
  console.Cells.ScrollUp(console.Area, Blank());
  if (console.Device != nullptr) console.Device->WindowScrolled(console.Cells, console.Area);
}

void PutCharacter(std::uint8_t c) {
  if (console.Device != nullptr) console.Device->CharacterWritten({c, console.Attribute});
  switch (c) {
    case 7:
      if (console.Device != nullptr) console.Device->Tone();
      return;
    case 8:
      if (console.CursorColumn > console.Area.Left) --console.CursorColumn;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      console.CursorColumn = console.Area.Left;
      console.ColumnCounted = true;
      return;
    default:
      console.Cells.Put(console.CursorColumn, console.CursorRow, {c, console.Attribute});
      if (++console.CursorColumn > console.Area.Right) {
        console.CursorColumn = console.Area.Left;
        LineFeed();
      }
  }
}

// The "^C" and its line end are shown as far as they go without waiting:
// the break is still pending. The keys typed ahead belong to whoever has
// the terminal's foreground, and only Kelvor's own are dropped.
[[noreturn]] void StopOnBreak() {
  if (Terminal().InForeground()) Terminal().DiscardInput();
  if (console.Device != nullptr) console.Device->ReturnToCursor();
  for (char c : std::string_view("^C\r\n")) PutCharacter(static_cast<std::uint8_t>(c));
  Present();
  EndProgram(BreakEnd);
}

// A run that stops mid-line ends that line, on the screen model as on the
// device, so that whatever comes after starts a line of its own.
void EndConsoleText() {
  if (console.Device == nullptr) return;
  terminalSink.End();
  if (console.CursorColumn != console.Area.Left) {
    PutCharacter(13);
    PutCharacter(10);
  }
  Present();
  console.Device->Finish();
}

void Show() {
  Present();
  if (terminalSink.CutByBreak()) StopOnBreak();
}

// A break is acted on here, or where it cut the output short, and nowhere
// else: a game being loaded or saved is always finished before the program
// stops.
void EndWriteOperation() {
  Show();
  if (BreakPending()) StopOnBreak();
}

}  // namespace

void ConsoleStart() {
  static PlainPresenter plain(terminalSink);
  static TerminalPresenter smart(terminalSink);
  const TerminalTraits traits = Terminal().Open();
  Presenter* device = &plain;
  if (traits.DrawsSequences) {
    smart.Restart(traits.UseColour);
    device = &smart;
  }
  Start(traits.Columns, traits.Rows, 1, traits.Rows, device, !traits.DrawsSequences);
  SetConsoleEnding(EndConsoleText);
}

void ConsoleStartDetached(int columns, int rows) { Start(columns, rows, 1, 1, nullptr, true); }

void ConsoleStartPresenting(Presenter& presenter, int columns, int rows, int cursorColumn, int cursorRow) {
  Start(columns, rows, cursorColumn, cursorRow, &presenter, true);
}

void ConsoleSetCursor(int column, int row) {
  const Window& area = console.Area;
  if (column < 1 || row < 1 || column > area.Right - area.Left + 1 || row > area.Bottom - area.Top + 1) return;
  // Along the cursor's own row the column is all there is to know.
  const bool alongTheRow = !console.Located && area.Top + row - 1 == console.CursorRow;
  if (!alongTheRow && !Placeable()) return;
  console.CursorColumn = area.Left + column - 1;
  console.CursorRow = area.Top + row - 1;
  if (alongTheRow) console.Device->ColumnSet(console.CursorColumn);
  Show();
}

int ConsoleCursorColumn() {
  if (!console.ColumnCounted) Locate();
  return console.CursorColumn - console.Area.Left + 1;
}

int ConsoleCursorRow() {
  Locate();
  return console.CursorRow - console.Area.Top + 1;
}

void ConsoleSetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > console.Cells.Columns()) return;
  if (top < 1 || top > bottom || bottom > console.Cells.Rows()) return;
  if (!Placeable()) return;
  console.Area = {left, top, right, bottom};
  console.CursorColumn = left;
  console.CursorRow = top;
  Show();
}

void ConsoleClearWindow() {
  if (!Placeable()) return;
  console.Cells.Fill(console.Area, Blank());
  console.CursorColumn = console.Area.Left;
  console.CursorRow = console.Area.Top;
  Show();
}

void ConsoleClearLineEnd() {
  if (!console.ColumnCounted) Locate();
  console.Cells.Fill({console.CursorColumn, console.CursorRow, console.Area.Right, console.CursorRow}, Blank());
  if (!console.Located) console.Device->LineEndCleared(console.Attribute);
  Show();
}

int ConsoleRunRow(int row) {
  if (!console.SharesScreen) return row;
  const int mapped = console.RunTop + row - 1;
  return (mapped < console.RunBottom ? mapped : console.RunBottom) - console.Area.Top + 1;
}

void ConsoleSetForeground(int colour) {
  int c = colour & 0xFF;
  if (c >= 16) c = (c & 15) | 0x80;
  console.Attribute = static_cast<std::uint8_t>((console.Attribute & 0x70) | (c & 0x8F));
}

void ConsoleSetBackground(int colour) {
  console.Attribute = static_cast<std::uint8_t>((console.Attribute & 0x8F) | ((colour & 7) << 4));
}

std::uint8_t ConsoleAttribute() { return console.Attribute; }

// The PC speaker has no counterpart but the terminal's bell, which cannot
// hold a pitch: an audible tone rings it once, a silent one does nothing.
void ConsoleToneOn(int hertz) {
  if (hertz <= SilentToneHertz || console.Device == nullptr) return;
  console.Device->Tone();
  Show();
}

// Only a device can be heard or seen waiting; with none there is nothing to time.
void ConsoleDelay(int milliseconds) {
  if (console.Device != nullptr && milliseconds > 0) SleepMilliseconds(milliseconds);
}

// The bell has already ended by itself.
void ConsoleToneOff() {}

void ConsoleWriteChar(std::uint8_t c) {
  PutCharacter(c);
  EndWriteOperation();
}

void ConsoleNewLine() {
  ConsoleWriteChar(13);
  ConsoleWriteChar(10);
}

void ConsoleWriteText(std::string_view text) {
  for (char c : text) PutCharacter(static_cast<std::uint8_t>(c));
  EndWriteOperation();
}

void ConsoleWriteLine(std::string_view text) {
  for (char c : text) PutCharacter(static_cast<std::uint8_t>(c));
  PutCharacter(13);
  PutCharacter(10);
  EndWriteOperation();
}

void ConsoleTakeBreak() {
  if (BreakPending()) StopOnBreak();
}

ScreenCell ConsoleCell(int column, int row) { return console.Cells.Cell(column, row); }

Window ConsoleWindow() { return console.Area; }

void ConsoleStartLogLine() {
  if (console.Device != nullptr) console.Device->StartLine();
}

int ConsoleScreenColumns() { return console.Cells.Columns(); }

int ConsoleScreenRows() { return console.Cells.Rows(); }
