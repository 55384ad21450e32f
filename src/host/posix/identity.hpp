#pragma once

#include <sys/types.h>

#include "host/identity.hpp"

// How the run acts on its games, as GiveUpRootForGameDirectory decided.
enum class ActingFor : unsigned char {
  Itself,          // the ids it was started with
  DirectoryOwner,  // root's ids given up for good for the game directory's owner's
  EachPlacer,      // root's ids kept, each game handled with its placer's file-system ids
};

ActingFor Acting();

// The user the kernel judges the game in hand with: whose links the walk
// trusts, and whose files a save makes.
uid_t ActingUser();
