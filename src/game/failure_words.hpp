#pragma once

#include <cstdint>
#include <string_view>

#include "game/game_failure.hpp"

// What went wrong, told to the sysop on a line of the console of its own:
// "WAR05.DAT: line 12: ... (error 106)" after a run-time error's report,
// "kelvor: ..." where no game is concerned.

// The subject of a line that concerns no game.
constexpr std::string_view ProgramName = "kelvor";

// Writes "subject: words", ending the console's line first if it has begun.
void TellSysop(std::string_view subject, std::string_view words);
// Writes "subject: words (error N)".
void TellError(std::string_view subject, std::string_view words, std::uint8_t number);

// Tells a run-time error of the work on the games, after its report.
void TellFailure(const GameFailure& failure);
