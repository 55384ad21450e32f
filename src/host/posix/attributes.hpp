#pragma once

#include "host/files.hpp"

// The extended attributes of a game and its replacement: access control
// lists, labels and user attributes.

// Gives `to` every extended attribute of `from` that the process may set.
// An access control list is copied or the copy fails; one that `to` has and
// `from` lacks (inherited from the directory's default) is removed, so that
// access is never wider or narrower than it was. Answers why it failed, if it did.
FileFailure CopyAttributes(int from, int to, bool mayHaveInheritedList);

// Whether new files in the directory inherit an access control list.
bool HasDefaultAccessList(int directory);
