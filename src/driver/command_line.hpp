#pragma once

#include <optional>

#include "runtime/short_string.hpp"

// The command tail is the arguments joined with single blanks; an argument
// is a run of bytes above 32 in it. No quoting is recognised, so an empty or
// blank argument is no argument at all. At most 255 bytes are kept.
std::optional<ShortString> FirstArgument(int count, const char* const* arguments);

// What the first argument asks for. An option begins with "-" or "/" and
// has no digit second, so that "-1" stays a number; a word that is neither
// is read as a number like any other.
enum class Request { Syntax, Version, UnknownOption, Games };
Request RequestOf(const std::optional<ShortString>& argument);
