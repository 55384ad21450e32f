#pragma once

#include <optional>
#include <string_view>

#include "calendar/file_real.hpp"
#include "runtime/short_string.hpp"

// The 23-character real form of the game file, e.g. " 5.47950000000000E+0003".
ShortString RealText(FileReal value);

// A real token of the game file; nullopt when its syntax is bad.
std::optional<FileReal> TokenToReal(std::string_view token);
