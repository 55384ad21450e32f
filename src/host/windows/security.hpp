#pragma once

#include <windows.h>

#include "host/files.hpp"

// Gives the replacement `to` the access control list of the game `from`,
// inherited entries inherited as before, and its attributes (hidden,
// system, archive, not indexed). Access is never wider or narrower than it
// was: a list that cannot be given fails the save. Answers why, if it did.
FileFailure CopySecurity(HANDLE from, HANDLE to, DWORD attributes);
