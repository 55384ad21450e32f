#pragma once

#include <cstdint>

#include "host/files.hpp"

// The new files a save writes beside a game are named ".NAME.kelvor-XXXXXX".
// A run that was killed leaves its one behind; the next run removes those no
// live run holds, by these rules on every host.
inline constexpr char ReplacementMark[] = ".kelvor-";
inline constexpr int ReplacementMarkLength = sizeof ReplacementMark - 1;
inline constexpr int ReplacementSuffixLength = 6;
// The suffix's characters: five bits each.
inline constexpr char ReplacementAlphabet[] = "abcdefghijklmnopqrstuvwxyz012345";

// Whether `name` has the exact form of a replacement's.
bool IsReplacementName(const char* name);

// What a host saw of a file left of that name, before opening it.
struct LeftFile {
  bool Regular = false;
  std::uint64_t Links = 0;
  bool Saver = false;  // it belongs to someone who may have saved the game, as the host tells owners
};

// Only a regular file of one link that a saver left may be removed: anything
// else of the name form was put there by someone else, for a reason.
bool MayBeRemoved(const LeftFile& file);

// The name of the game a replacement's name was made for. Only while that
// name leads to a file may the replacement be removed: a save whose game
// was gone with a refused rename keeps its new game under this name.
void GameNameOf(const char* replacement, char (&game)[HostNameCapacity + 1]);
