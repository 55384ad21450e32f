#pragma once

#include <csignal>

// The break signals, to block around a wait that a break must end.
sigset_t BreakSignalSet();
