#pragma once

#include <windows.h>

#include "host/files.hpp"

// Hands `visit` the name of each entry of `directory` that is no directory,
// in the program's code page; a name that has no exact form there is left
// out. The listing goes through a handle of its own, so that it starts at
// the first entry; a directory that cannot be read lists what came before
// the failure, if anything.
void ForEachEntry(HANDLE directory, EntryVisitor visit, void* context);
