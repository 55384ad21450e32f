#pragma once

// Where the terminal's cursor is, asked of the bound terminal.
enum class CursorAnswer {
  Given,     // column and row are the terminal's
  NotAsked,  // asking now could disturb someone: it may be asked later
  NotGiven,  // no reply came in time: this terminal does not answer
};

// Asks only from the terminal's foreground, and only while no input waits:
// the reply must be first in line, so that no key typed ahead is taken for
// it. The reply may take seconds over a slow link; it is read to its last
// byte and not one further, so nothing after it is taken either.
CursorAnswer AskCursorPosition(int& column, int& row);
