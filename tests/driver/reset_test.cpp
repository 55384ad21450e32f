// A game that someone else rewrites while the program has it in hand.
#include "driver/reset.hpp"

#include <gtest/gtest.h>

#include "door/console.hpp"
#include "host/identity.hpp"
#include "support/game_directory.hpp"
#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/rewriting_files.hpp"

namespace {

// A game that changed on the disk while in hand is loaded again, so the other
// writer's update is kept (one that keeps changing is in use: posix/).
TEST(ResetGame, TakesAGameThatChangedAgainFromItsLoad) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines(7)));
  ConsoleStartDetached(80, 25);
  {
    RewritingBeforeEachSave rewriter(1);
    Visit visit = ResetGame(7, IdsAsStarted());
    EXPECT_TRUE(visit.Present);
    EXPECT_FALSE(visit.Ends);
  }
  EXPECT_EQ(ShapeAgainst(here.Dir().Read("WAR07.DAT"), JoinLines(SampleGameLines(11))), GameShape::New);
  EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR07.DAT"});
}

}  // namespace
