#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/game_fixture.hpp"

// How a night under a failing call must end, on every host: a status and at
// most one line of its own, whole blocks in the log or none, no game touched
// by a night refused before kelvor ran, its games reset by one that ended 0.
struct FaultedNight {
  int Status = -1;
  std::string Err;
  std::string Log;
  bool GamesUntouched = false;
};

// Each block whole: a header, and a closing line of the night's status.
inline bool WholeBlocks(const std::string& log) {
  if (log.empty()) return true;
  if (!log.starts_with("== ") || !log.ends_with("\n")) return false;
  const size_t last = log.rfind("\n== status ");
  return last != std::string::npos && log.find(": ", last + 11) != std::string::npos &&
         log.find('\n', last + 1) == log.size() - 1;
}

inline void ExpectTheNightsOwnEnd(const FaultedNight& night, const char* failed) {
  EXPECT_EQ(night.Err.empty(), night.Status == 0) << failed << ": " << night.Err;
  if (!night.Err.empty()) {
    EXPECT_EQ(night.Err.find("kelvor-nightly: "), 0u) << failed << ": " << night.Err;
    EXPECT_EQ(night.Err.find('\n'), night.Err.size() - 1) << failed << ", one line: " << night.Err;
  }
  EXPECT_TRUE(WholeBlocks(night.Log)) << failed << ":\n" << night.Log;
  // kelvor ran where its end could not be seen: what it did is not known.
  const bool ran = night.Err.find(" could not be seen (") != std::string::npos;
  if (night.Status == 1 && !ran) {
    EXPECT_TRUE(night.GamesUntouched) << failed << ": a night refused touched a game";
  } else if (night.Status == 0) {
    EXPECT_FALSE(night.GamesUntouched) << failed << ": a night that ended 0 reset nothing";
  }
}
