#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A plausible game in the current 127-line layout, one string per line
// without its line end: lines[n - 1] is line n. Its reals are in the form
// the program writes, its timeclock is 0.0 (which no check can find in the
// future), and `variant` changes names and numbers so that games differ.
std::vector<std::string> SampleGameLines(int variant = 0);

// The lines with `end` after each.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& end = "\r\n");
// The lines of a text, split at CR LF.
std::vector<std::string> SplitLines(const std::string& text);

// Line numbers of the layout.
constexpr int TimeclockLine = 2;
constexpr int FirstPlayerLine = 3;  // name, flag, last played, three counters: 6 lines a player
constexpr int LinesPerPlayer = 6;
constexpr int GameByteLine = 39;
constexpr int FirstTerritoryLine = 40;  // strength then owner
constexpr int LastTerritoryLine = 123;
constexpr int TailLine = 127;

// The index in the lines of player slot `player`'s last-played line.
constexpr size_t LastPlayedIndex(int player) {
  return static_cast<size_t>(FirstPlayerLine - 1 + (player - 1) * LinesPerPlayer + 2);
}
