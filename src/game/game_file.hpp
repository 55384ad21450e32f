#pragma once

#include "runtime/short_string.hpp"

// A game number, 1 to 255, selects the file WARnn.DAT in the current directory.
using GameNumber = int;

ShortString GameFileName(GameNumber game);

// Whether the game's file can be opened for reading; a failed open leaves
// no error behind.
bool GameFileExists(GameNumber game);
