#pragma once

#include "door/screen.hpp"
#include "support/vterm_screen.hpp"

// The cell a terminal shows for a console cell as the terminal presenter
// draws it in colour: attribute 07h (and 87h) in the terminal's default
// colours, other colours as the terminal's 16, blink as blink.
VtermScreen::Cell ExpectedTerminalCell(ScreenCell cell);

// Every cell of the console and its cursor as the terminal shows them.
void ExpectTerminalShowsConsole(const VtermScreen& terminal);
