#pragma once

#include <string_view>

#include "host/output.hpp"

// Writes `bytes` to `descriptor`, waiting for room for as long as no break
// is pending. A break ends the wait at once, whenever it comes; what can
// still go without waiting goes, the rest is dropped.
OutputEnd WriteOutput(int descriptor, std::string_view bytes);

// Writes what can go at once and drops the rest: for the last bytes of a
// run that is ending, when a break could no longer end a wait.
void WriteOutputWithoutWaiting(int descriptor, std::string_view bytes);
