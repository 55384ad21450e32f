// A game that keeps changing while the program has it in hand. The death
// test's child shares the parent's directory only where it is forked.
#include <gtest/gtest.h>

#include <cstdio>

#include "door/console.hpp"
#include "door/plain_presenter.hpp"
#include "driver/reset.hpp"
#include "host/identity.hpp"
#include "runtime/runtime.hpp"
#include "support/game_directory.hpp"
#include "support/game_fixture.hpp"
#include "support/rewriting_files.hpp"

namespace {

// The console as plain bytes on standard error, where a death test reads it.
class StandardErrorSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stderr); }
};

TEST(ResetGame, AGameThatKeepsChangingIsInUse) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines(7)));
  EXPECT_EXIT(
      {
        StandardErrorSink sink;
        PlainPresenter console(sink);
        ConsoleStartPresenting(console, 80, 25, 1, 1);
        RewritingBeforeEachSave rewriter(3);
        EndRun(ResetGame(7, IdsAsStarted()).Ends.value_or(RunEnd{}));
      },
      testing::ExitedWithCode(5), "WAR07\\.DAT: access denied: in use: someone else kept rewriting it; run kelvor again when no caller is on \\(error 5\\)");
  EXPECT_EQ(here.Dir().Read("WAR07.DAT"), JoinLines(SampleGameLines(13)));
  EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR07.DAT"});
}

}  // namespace
