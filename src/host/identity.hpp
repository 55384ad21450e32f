#pragma once

#include <string_view>

#include "host/files.hpp"

// Whose rights a root run uses on the games: never more than the account
// that could have put a game where it is. These are steps of the run, taken
// in order: the game directory's first, then each game's. Each answers why
// the ids could not be taken, if so; the run must then end. Where the host
// has no such ids (Windows: the process token alone decides), they change
// nothing.

// Run as root in a game directory another account owns, takes that
// account's user, group and supplementary groups for good. In a directory of
// root's that others may write, readies the run to take each game's placer's
// ids (ActAsPlacerOf). In root's own directory, nothing.
FileFailure GiveUpRootForGameDirectory();

// In a directory of root's that others may write, takes for the game named
// `name` there the file-system ids of the account that placed it: the owner
// of its entry (the link that leads to it, or the game itself), with that
// account's groups; root's own ids for root's games and where nothing is
// there. A game of the same placer as the last keeps the ids it held.
// Elsewhere, nothing.
FileFailure ActAsPlacerOf(std::string_view name);

// Back to the run's own ids, after the last game.
FileFailure ActAsRunner();
