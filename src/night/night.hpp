#pragma once

#include <string_view>
#include <vector>

// The night: kelvor 0 in a game directory, its way and its log judged
// first, both of its streams logged as one block closed by what the night
// did, and one line on standard error whenever the night did not reset
// every game. Answers the night's status.
int RunNight(const std::vector<std::string_view>& arguments);
