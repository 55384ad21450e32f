#pragma once

#include <cstdlib>

// How many random cases a property test runs: its default, or the number in
// KELVOR_RANDOM_CASES, so a slow (sanitized) build can run fewer and a soak
// run many more.
inline long RandomCases(long byDefault) {
  const char* chosen = std::getenv("KELVOR_RANDOM_CASES");
  long count = chosen != nullptr ? std::strtol(chosen, nullptr, 10) : 0;
  return count > 0 ? count : byDefault;
}
