#pragma once

#include "host/files.hpp"

// The cause of an operating-system error.
FileFailure FailureOf(int osError);

// The program's number for an operating-system error.
inline FileError FileErrorOf(int osError) { return NumberOf(FailureOf(osError)); }
