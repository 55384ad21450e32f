#pragma once

#include <string>

// The text of a valid game file in the current layout, 127 lines with CR LF,
// whose fields are easy to tell apart: `seed` varies the numbers and names.
// The timeclock line is given as text, in the game's real form.
std::string SampleGameText(int seed = 1, const std::string& timeclock = " 0.00000000000000E+0000");

// The game's lines, split at CR LF.
std::string GameLine(const std::string& text, int line);
