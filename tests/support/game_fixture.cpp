#include "support/game_fixture.hpp"

namespace {

// Reals each written exactly as the program writes them. None lies within a
// day before day 0: a reset, which writes a moment in [-1, 0) from 2000 on
// (-1 itself at the day's first hundredth), changes every last-played line.
const char* const SampleReals[] = {
    " 5.47950000000000E+0003", " 5.00000000000000E-0001", " 1.40002500000000E+0004", "-2.00000000000000E+0000",
    " 1.50000000000000E+0001", " 1.00000000000000E+0000", " 1.39999375000000E+0004",
};

const char* const SampleNames[] = {"Sir Lancelot", "Genghis", "", "NONE", "Mad Max of the Ea", "x"};

}  // namespace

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

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}
