#pragma once

#include <windows.h>

// Signalled, and never reset, once a break is raised: a wait for output or
// input waits on it too, so that a break ends the wait at once.
HANDLE BreakEvent();
