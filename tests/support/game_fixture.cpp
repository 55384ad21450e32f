#include "support/game_fixture.hpp"

namespace {

std::string Real(int value) {
  // Small whole numbers in the real form: the digit, then zeros.
  std::string digits = std::to_string(value);
  std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
  mantissa.resize(16, '0');
  return " " + mantissa + "E+000" + std::to_string(digits.size() - 1);
}

}  // namespace

std::string SampleGameText(int seed, const std::string& timeclock) {
  std::string text;
  auto line = [&text](const std::string& field) { text += field + "\r\n"; };
  line(std::to_string(10150 + seed % 50));
  line(timeclock);
  for (int player = 1; player <= 6; ++player) {
    line("Player " + std::to_string(player) + " of " + std::to_string(seed));
    line(player % 2 == 0 ? "T" : "F");
    line(Real(1000 + player));
    for (int counter = 1; counter <= 3; ++counter) line(std::to_string(seed * 100 + player * 10 + counter - 50));
  }
  line(std::to_string(seed % 256));
  for (int territory = 1; territory <= 42; ++territory) {
    line(std::to_string(territory * seed % 30000 - 3));
    line(std::to_string(territory % 6 + 1));
  }
  line("Slot one");
  line("NONE");
  line("Slot three");
  line(std::to_string(seed));
  return text;
}

std::string GameLine(const std::string& text, int line) {
  size_t start = 0;
  for (int i = 1; i < line; ++i) start = text.find("\r\n", start) + 2;
  return text.substr(start, text.find("\r\n", start) - start);
}
