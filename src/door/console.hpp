#pragma once

#include <cstdint>
#include <string_view>

#include "door/presenter.hpp"
#include "door/screen.hpp"

// The text console: an in-memory screen with a window, a cursor and a
// current attribute, mirrored on the device by a presenter. Columns and rows
// of the operations count from 1 at the window's top-left corner.

// Start-up on the bound terminal, standard error: the window is the whole
// screen, the attribute is 07h, and the cursor stays where the terminal has
// it; where that is, is asked only when an operation needs to know. On a
// device that is no terminal, the text is a log of lines. Whatever ends the
// process, the console's text ends whole.
void ConsoleStart();
// A screen of the given size with nothing behind it, for tests and tools.
void ConsoleStartDetached(int columns, int rows);
// A screen shown through the given presenter, the cursor at a screen position.
void ConsoleStartPresenting(Presenter& presenter, int columns, int rows, int cursorColumn,
                            int cursorRow);

void ConsoleSetCursor(int column, int row);
// Where a row of a screen of the program's own falls on the device, in
// window rows: on a terminal, among the rows the run drew on (counted from
// the one it started on, the last of them for any row below), so that a
// position meant for a screen of its own overwrites no line of the sysop's.
// A position set on the cursor's own row, and a clear from a counted
// column, ask the terminal nothing.
int ConsoleRunRow(int row);
int ConsoleCursorColumn();
int ConsoleCursorRow();
void ConsoleSetWindow(int left, int top, int right, int bottom);
void ConsoleClearWindow();
void ConsoleClearLineEnd();
void ConsoleSetForeground(int colour);
void ConsoleSetBackground(int colour);
std::uint8_t ConsoleAttribute();
void ConsoleToneOn(int hertz);
void ConsoleDelay(int milliseconds);
void ConsoleToneOff();

// Each of these is one write operation: it shows at once, and a break that
// is pending when it ends stops the program.
void ConsoleWriteChar(std::uint8_t c);
void ConsoleNewLine();
void ConsoleWriteText(std::string_view text);
void ConsoleWriteLine(std::string_view text);
// A break that is pending stops the program here, as after a write operation.
void ConsoleTakeBreak();

// In a log, the text that follows starts a line of its own; on a screen, and
// in the model, nothing moves.
void ConsoleStartLogLine();

// Read-only views of a cell and of the window, in screen coordinates.
ScreenCell ConsoleCell(int column, int row);
Window ConsoleWindow();
int ConsoleScreenColumns();
int ConsoleScreenRows();
