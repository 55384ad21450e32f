#include "host/dead_replacements.hpp"

#include <cstring>

bool IsReplacementName(const char* name) {
  size_t length = std::strlen(name);
  if (name[0] != '.' || length < 2 + ReplacementMarkLength + ReplacementSuffixLength) return false;
  const char* suffix = name + length - ReplacementSuffixLength;
  if (std::memcmp(suffix - ReplacementMarkLength, ReplacementMark, ReplacementMarkLength) != 0) return false;
  for (int i = 0; i < ReplacementSuffixLength; ++i)
    if (std::strchr(ReplacementAlphabet, suffix[i]) == nullptr || suffix[i] == '\0') return false;
  return true;
}

bool MayBeRemoved(const LeftFile& file) { return file.Regular && file.Links == 1 && file.Saver; }

void GameNameOf(const char* replacement, char (&game)[HostNameCapacity + 1]) {
  size_t length = std::strlen(replacement) - 1 - ReplacementMarkLength - ReplacementSuffixLength;
  std::memcpy(game, replacement + 1, length);
  game[length] = '\0';
}
