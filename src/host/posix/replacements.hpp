#pragma once

#include <sys/types.h>

#include "host/files.hpp"

// The new files a save writes beside a game, ".NAME.kelvor-XXXXXX": each is
// locked by the run writing it for as long as it has that name, so that a
// later run can tell the file of a run that died from a live one.

// Makes and locks a new replacement for `leaf` in `directory`, with the
// permission bits `mode`; answers its descriptor, or -1 with errno set.
int CreateReplacement(int directory, const char* leaf, unsigned mode, char (&name)[HostNameCapacity + 1]);

// Whose replacements a sweep may remove: the runner's, the game owner's.
struct ReplacementOwners {
  uid_t Runner;
  uid_t GameOwner;
};

// Removes the replacements in `directory` that no live run holds: regular
// files of one link, of the name form and of one of `owners`, each judged
// before it is opened.
void RemoveDeadReplacements(int directory, ReplacementOwners owners);
