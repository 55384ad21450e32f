#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the night's command line asks for. Options may stand anywhere before
// `--`, as GNU programs take them; a lone `-` is a log (standard output).
struct NightRequest {
  enum class Kind { Night, Help, Version, Usage, UnknownOption, BadTimeout };
  Kind What = Kind::Night;
  bool DryRun = false;
  int TimeoutSeconds = 600;
  std::string Games;
  std::string Log;        // empty: the default log
  std::string Offending;  // the unknown option, or the time limit given
};

NightRequest ReadNightRequest(const std::vector<std::string_view>& arguments);

inline constexpr char NightUsage[] =
    "usage: kelvor-nightly [--check] [--timeout SECONDS] GAME_DIRECTORY [LOG_FILE]";
