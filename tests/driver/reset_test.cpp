// The program's own work and its start-up, against the simulated PC.
#include "driver/reset.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/ansi.hpp"
#include "door/console.hpp"
#include "door/door_settings.hpp"
#include "door/plain_presenter.hpp"
#include "door/probes.hpp"
#include "door/uart.hpp"
#include "driver/startup.hpp"
#include "game/failure_words.hpp"
#include "host/posix/file_calls.hpp"
#include "host/signals.hpp"
#include "runtime/runtime.hpp"
#include "support/game_directory.hpp"
#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/simulated_pc.hpp"

namespace {

bool IsMouseCall(const std::string& event) { return event.rfind("int 33", 0) == 0; }

TEST(Main, HidesTheMouseCursorFirstOnlyWhenAMouseIsInUse) {
  for (bool mouseInUse : {false, true}) {
    DoorBench bench;
    DoorSettings.MouseInUse = mouseInUse;
    const char* arguments[] = {"kelvor"};
    Main(1, arguments);
    std::vector<std::string> events = EventLog::Shared().Events();
    ASSERT_FALSE(events.empty());
    if (mouseInUse) {
      EXPECT_EQ(events.front(), "int 33 AX=0002 BX=0000 CX=0000 DX=0000");
      EXPECT_EQ(std::count_if(events.begin(), events.end(), IsMouseCall), 1);
    } else {
      EXPECT_EQ(std::count_if(events.begin(), events.end(), IsMouseCall), 0);
    }
  }
}

TEST(StartUp, SetsTheDoorLayerToItsStartState) {
  for (bool desqview : {false, true}) {
    DoorBench bench;
    bench.Drivers.DesqviewInstalled = desqview;
    bench.Drivers.DesqviewBx = 0x0232;
    UartState.WaitCts = false;
    UartState.ComBase[1] = 0;
    Ansi.Bold = true;
    Ansi.SavedRow = 3;
    StartUp();
    RestoreSignalDispositions();
    EXPECT_TRUE(UartState.WaitCts);
    EXPECT_EQ(UartState.ComBase[1], 0x02F8);
    EXPECT_FALSE(UartState.UartOpen);
    EXPECT_EQ(DesqviewPresent, desqview);
    EXPECT_EQ(DesqviewVersion, desqview ? 0x0232 : 0);
    EXPECT_FALSE(Ansi.Bold);
    EXPECT_EQ(Ansi.SavedRow, -1);
    EXPECT_EQ(ConsoleAttribute(), 0x07);
    EXPECT_EQ(EventLog::Shared().Events(),
              (std::vector<std::string>{"int 21 AX=2B01 BX=0000 CX=4445 DX=5351"}));
    EXPECT_EQ(bench.ConsoleTerminal.Written(), "") << "the terminal is asked nothing";
  }
}

}  // namespace

namespace {

// Rewrites the game on the disk as its save looks whether it changed, as a
// writer on another node might, for the first `rewritesLeft` saves.
int rewritesLeft = 0;
int rewritesDone = 0;

FileSystemCalls RewritingBeforeEachSave() {
  FileSystemCalls calls = SystemFileCalls;
  calls.FstatAt = [](int directory, const char* name, struct stat* status) {
    if (rewritesLeft > 0) {
      --rewritesLeft;
      WriteWholeFile(name, JoinLines(SampleGameLines(10 + ++rewritesDone)));
    }
    return SystemFileCalls.FstatAt(directory, name, status);
  };
  return calls;
}

void ResetWhileSomeoneRewrites(int rewrites) {
  rewritesLeft = rewrites;
  rewritesDone = 0;
  FileCalls = RewritingBeforeEachSave();
  ResetGame(7);
  FileCalls = SystemFileCalls;
}

// A game that changed on the disk while in hand is loaded again, so the other
// writer's update is kept; one that keeps changing is in use.
TEST(ResetGame, TakesAGameThatChangedAgainFromItsLoad) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines(7)));
  ConsoleStartDetached(80, 25);
  ResetWhileSomeoneRewrites(1);
  EXPECT_EQ(ShapeAgainst(here.Dir().Read("WAR07.DAT"), JoinLines(SampleGameLines(11))), GameShape::New);
  EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR07.DAT"});
}

// The console as plain bytes on standard error, where a death test reads it.
class StandardErrorSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    // What does not go out is missing from the match, which then fails.
    ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
    (void)written;
  }
};

TEST(ResetGame, AGameThatKeepsChangingIsInUse) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines(7)));
  EXPECT_EXIT(
      {
        StandardErrorSink sink;
        PlainPresenter console(sink);
        ConsoleStartPresenting(console, 80, 25, 1, 1);
        SetFailureWords(TellFailure);
        ResetWhileSomeoneRewrites(3);
      },
      testing::ExitedWithCode(5), "WAR07\\.DAT: access denied: in use: someone else kept rewriting it; run kelvor again when no caller is on \\(error 5\\)");
  EXPECT_EQ(here.Dir().Read("WAR07.DAT"), JoinLines(SampleGameLines(13)));
  EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR07.DAT"});
}

}  // namespace
