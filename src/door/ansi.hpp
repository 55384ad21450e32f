#pragma once

#include <cstdint>

#include "runtime/short_string.hpp"

// The local ANSI interpreter: shows on the console what a caller's terminal
// shows. It knows a fixed 80 x 25 screen whatever size the console has, and
// shows anything it does not understand literally, ESC included.

struct AnsiState {
  // Empty, ESC, or ESC [ and the parameter characters collected so far.
  ShortString Pending;
  std::int16_t SavedRow = -1;  // -1, with SavedColumn, when nothing is saved
  std::int16_t SavedColumn = -1;
  // PC colour numbers; bold adds 8 and blink 16 when they are applied.
  std::int16_t Foreground = 7;
  std::int16_t Background = 0;
  // Bold, blink and reverse wait to be applied before the next character.
  bool AttrChanged = false;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  // Working values of the sequence being carried out.
  std::int16_t Param = 0;
  std::int16_t ParamColumn = 0;
  std::int16_t ParamRow = 0;
};

extern AnsiState Ansi;

void AnsiReset();
// Every character the door sends passes through here, one at a time.
void AnsiWriteChar(std::uint8_t c);

// The steps of the interpreter, open for tests and tools.
void AnsiPutChar(std::uint8_t c);
void AnsiPutText(const ShortString& text);
// The next numeric parameter of the pending sequence ending in finalLetter,
// or -1 when there is none. A parameter of three digits or more shows what
// is left of the sequence literally and counts as none.
std::int16_t AnsiNextParam(char finalLetter);
void AnsiTab();
void AnsiBackspace();
