#pragma once

#include <cstdint>

// The local ANSI interpreter: shows on the console what a caller's terminal shows.
void AnsiReset();
void AnsiWriteChar(std::uint8_t c);
