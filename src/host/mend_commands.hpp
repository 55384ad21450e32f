#pragma once

#include <string_view>

// What a sysop types at this host's own shell to mend what stopped a run:
// the words that tell a failure name them.

// Puts CR LF back at the end of every line of a game whose lines end in LF
// alone, each byte of the lines kept; GAME stands for the game's file name.
std::string_view LineEndsMend();

// Where the run's own account owns the game directory (the current one)
// and its own permission to read or to write it is off, the command that
// turns it on; empty where the refusal is another account's to mend.
std::string_view OwnDirectoryMend(bool toWrite);
