#pragma once

#include "host/files.hpp"

// Hands `visit` the name of each entry of `directory` that may lead to a
// regular file: a file, a symbolic link, or an entry whose type the file
// system leaves untold. The listing goes through a handle of its own, so
// that it starts at the first entry; a directory that cannot be read lists
// what came before the failure, if anything.
void ForEachEntry(int directory, EntryVisitor visit, void* context);
