// Writes the proof's games 1 to 255 into the current directory: each layout
// the program reads, CR LF and CR line ends, the edges of every field,
// reals through the program's own arithmetic and text, and games that stop
// a run. Everything follows from the game's number and the frozen moment.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "calendar/calendar.hpp"
#include "calendar/extended.hpp"
#include "calendar/real_text.hpp"
#include "proof/frozen_clock.hpp"

namespace {

constexpr int StoppedAt = 250;     // its timeclock lies a second ahead: `kelvor 0` stops there
constexpr int MalformedGame = 255;  // a counter that is no number: `kelvor 255` fails on it

const char* const StatusWords[] = {"0", "99", "100", "999", "1000", "1099", "9999", "10000", "11199", "65535",
                                   "  42", "$2710"};
// Empty, the empty slot's word, 17 characters (the most kept), 18 (cut to
// 17), blanks around, the PC's own characters.
const char* const Names[] = {"",  "NONE", "Mad Max of the Ea", "Eighteen characte", "Eighteen character",
                             " spaced ", "\x82l\x8a ve \xdb\xb1", "Joan of Arc", "x"};
const char* const Counters[] = {"-32768", "32767", "0", "-1", "1000", "$7FFF", " 12", "-300"};

Extended Days(std::int32_t whole, std::int32_t numerator = 0, std::int32_t denominator = 1) {
  return Extended::FromInteger(whole) + Extended::FromInteger(numerator) / Extended::FromInteger(denominator);
}

Extended PowerOf10(int exponent) {
  Extended value = Extended::FromInteger(1);
  for (int i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
    value = exponent < 0 ? value / Extended::FromInteger(10) : value * Extended::FromInteger(10);
  return value;
}

std::string Real(Extended value) { return std::string(RealText(NarrowToFileReal(value)).View()); }

std::string LastPlayed(int game, int player) {
  const Extended now = Now().Widen();
  const Extended values[] = {Extended{},        Days(-1),       Days(5478, 1, 3), now - Days(1),
                             Days(0, -1, 7),    PowerOf10(30),  -PowerOf10(-30),  Days(32767, 3, 4),
                             Days(14000, 1, 4), Days(-5478, 2, 3), now};
  return Real(values[(game + player * 5) % 11]);
}

// Up to 59 6/7 days back, with the edges: exactly 60 days back and now itself.
std::string Timeclock(int game) {
  const Extended now = Now().Widen();
  if (game == StoppedAt) return Real(now + Days(0, 1, 86400));
  if (game % 60 == 0) return Real(now - Days(60));
  if (game % 45 == 0) return Real(now);
  return Real(now - Days(game % 60, game % 7, 7));
}

std::vector<std::string> GameLines(int game) {
  std::vector<std::string> lines = {StatusWords[game % 12], Timeclock(game)};
  for (int player = 0; player < 6; ++player) {
    lines.push_back(Names[(game + player) % 9]);
    lines.push_back((game + player) % 2 == 0 ? "T" : "F");
    lines.push_back(LastPlayed(game, player));
    for (int counter = 0; counter < 3; ++counter) lines.push_back(Counters[(game * 3 + player + counter) % 8]);
  }
  if (game == MalformedGame) lines[3 + 3 * 6 + 3] = "12x";
  lines.push_back(std::to_string(game));
  for (int territory = 0; territory < 42; ++territory) {
    lines.push_back(Counters[(territory + game) % 8]);
    lines.push_back(std::to_string((territory * 5 + game) % 6 + 1));
  }
  // The three layouts: without the name slots and the tail, without the
  // tail, and whole.
  if (game % 3 != 0) {
    for (int slot = 0; slot < 3; ++slot) lines.push_back(Names[(game + slot * 4) % 9]);
  }
  if (game % 3 == 2) lines.push_back(Counters[game % 8]);
  return lines;
}

const char* LineEnd(int game) { return game % 23 == 0 ? "\r" : "\r\n"; }

std::string FileName(int game) { return (game < 10 ? "WAR0" : "WAR") + std::to_string(game) + ".DAT"; }

}  // namespace

int main() {
  static FrozenClock clock;
  BindClock(&clock);
  for (int game = 1; game <= 255; ++game) {
    if (game % 37 == 0) continue;  // a gap: no file of that number
    std::ofstream file(FileName(game), std::ios::binary);
    for (const std::string& line : GameLines(game)) file << line << LineEnd(game);
    if (!file.flush()) return 1;
  }
  return 0;
}
