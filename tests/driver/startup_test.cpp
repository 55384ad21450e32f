// The program's start-up and its first steps, against the simulated PC.
#include "driver/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "door/ansi.hpp"
#include "door/console.hpp"
#include "door/door_settings.hpp"
#include "door/pc/probes.hpp"
#include "door/pc/uart.hpp"
#include "driver/reset.hpp"
#include "host/signals.hpp"
#include "support/simulated_pc.hpp"

namespace {

// A prefix test: from position 0 rfind can match only at the very start, so an "int 33" further
// along an event does not count.
bool IsMouseCall(const std::string& event) { return event.rfind("int 33", 0) == 0; }

TEST(Main, HidesTheMouseCursorFirstOnlyWhenAMouseIsInUse) {
  for (bool mouseInUse : {false, true}) {
    DoorBench bench;
    DoorSettings.MouseInUse = mouseInUse;
    const char* arguments[] = {"kelvor"};
    EXPECT_FALSE(Main(1, arguments).Failed);
    std::vector<std::string> events = EventLog::Shared().Events();
    // front() on an empty log would be undefined, so the test stops here first.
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
    // Set on both passes: with DESQview absent the version must still come out 0, so BX alone is
    // not taken for one.
    bench.Drivers.DesqviewBx = 0x0232;
    // These start values differ from the ones checked below, so the checks pass only if StartUp
    // writes them.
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
    // The whole log is compared, so this one call is made whether or not DESQview answers, and no
    // other logged call may join it.
    EXPECT_EQ(EventLog::Shared().Events(),
              (std::vector<std::string>{"int 21 AX=2B01 BX=0000 CX=4445 DX=5351"}));
    EXPECT_EQ(bench.ConsoleTerminal.Written(), "") << "the terminal is asked nothing";
  }
}

}  // namespace
