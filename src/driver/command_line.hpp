#pragma once

#include <optional>
#include <string_view>

#include "runtime/short_string.hpp"

inline constexpr std::string_view Banner = "Kelvor v2.40 by Ashdown";
inline constexpr std::string_view SyntaxLines[] = {
    "SYNTAX: KELVOR game",
    " Sets all last-played dates to one day ago.",
    " game = game number to process, or 0 to process ALL games.",
};

// The command tail is the arguments joined with single blanks; an argument
// is a run of bytes above 32 in it. No quoting is recognised, so an empty or
// blank argument is no argument at all. At most 255 bytes are kept.
std::optional<ShortString> FirstArgument(int count, const char* const* arguments);
// The run after the first: the game number of a dry run.
std::optional<ShortString> SecondArgument(int count, const char* const* arguments);

// What the first argument asks for. An option begins with "-" or "/" and
// has no digit second, so that "-1" stays a number; a word that is neither
// is read as a number like any other.
enum class Request { Syntax, Help, Version, Check, UnknownOption, Games };
Request RequestOf(const std::optional<ShortString>& argument);

// Asked for, help and the version are the answer rather than console text:
// they go to standard output, where a pipe takes them. Help adds the dry run
// to the syntax text.
void AnswerHelp();
void AnswerVersion();
