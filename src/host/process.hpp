#pragma once

#include <string_view>

#include "host/output.hpp"

// Standard output is the run-time error report's stream: written straight to
// file descriptor 1, never through the console.
OutputEnd WriteStandardOutput(std::string_view bytes);

// Lets the console end its stream first (EndConsole), then ends the process.
[[noreturn]] void EndProcess(int status);
