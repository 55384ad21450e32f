#include "game/game_failure.hpp"

#include <gtest/gtest.h>

namespace {

// A host's failure is its cause's number, and keeps the cause for its words.
TEST(HostFailure, IsTheNumberOfTheCauseAndKeepsIt) {
  struct Case {
    FileFailure Cause;
    std::uint8_t Number;
  } cases[] = {
      {FileFailure::Locked, 5},
      {FileFailure::DiskFull, 101},
      {FileFailure::NoSuchFile, 2},
      {FileFailure::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Number);
    GameFailure failed = HostFailure(c.Cause);
    EXPECT_EQ(failed.Number, c.Number);
    EXPECT_EQ(failed.Cause, c.Cause);
    EXPECT_EQ(failed.Game, 0);
  }
}

}  // namespace
