#pragma once

#include <windows.h>

#include "host/night.hpp"

// Who besides Administrators, SYSTEM, the system's installer and `runner`
// (the account the night runs as) may put an entry in a folder that has
// the access list `dacl` and the owner `owner`: None, or Several.
Arrangers WritersOfAccessList(PACL dacl, PSID owner, PSID runner);
