#include "support/game_fixture.hpp"

namespace {

std::string Real(int value) {
  // Small whole numbers in the real form: the digit, then zeros.
  std::string digits = std::to_string(value);
  std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
  mantissa.resize(16, '0');
  return " " + mantissa + "E+000" + std::to_string(digits.size() - 1);
}

// Reals each written exactly as the program writes them.
const char* const SampleReals[] = {
    " 5.47950000000000E+0003", " 5.00000000000000E-0001", " 1.40002500000000E+0004",
    "-1.00000000000000E+0000", " 1.50000000000000E+0001", " 1.00000000000000E+0000",
    " 1.39999375000000E+0004",
};

const char* const SampleNames[] = {"Sir Lancelot", "Genghis", "", "NONE", "Mad Max of the Ea", "x"};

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
    for (int counter = 1; counter <= 3; ++counter)
      line(std::to_string(seed * 100 + player * 10 + counter - 50));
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

std::vector<std::string> SampleGameLines(int variant) {
  std::vector<std::string> lines;
  lines.push_back(variant % 2 == 0 ? "10150" : "7");
  lines.push_back(" 0.00000000000000E+0000");
  for (int player = 0; player < 6; ++player) {
    lines.push_back(SampleNames[(player + variant) % 6]);
    lines.push_back(player % 2 == 0 ? "T" : "F");
    lines.push_back(SampleReals[(player + variant) % 7]);
    lines.push_back(std::to_string(player * 11 + variant));
    lines.push_back(std::to_string(-player * 300));
    lines.push_back(player == 3 ? "32767" : "-32768");
  }
  lines.push_back(std::to_string(200 + variant % 50));
  for (int territory = 1; territory <= 42; ++territory) {
    lines.push_back(std::to_string((territory * 7 + variant) % 40 - 3));
    lines.push_back(std::to_string((territory + variant) % 6 + 1));
  }
  lines.push_back("Marco Polo");
  lines.push_back("NONE");
  lines.push_back("Kublai Khan " + std::to_string(variant));
  lines.push_back(std::to_string(3 + variant));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}
