#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/console.hpp"
#include "door/door_output.hpp"
#include "door/door_settings.hpp"
#include "door/pc/uart.hpp"
#include "runtime/runtime.hpp"
#include "support/shared_door_records.hpp"
#include "support/simulated_pc.hpp"

// The shutdown comes before the end of the process, so it runs in a death
// test's child that then ends; what the child did is read back from the log
// and screen it shares with the parent.

namespace {

using Log = std::vector<std::string>;

const std::string Blank(80, ' ');

Log Shown(std::string_view text) {
  Log shown;
  for (char c : text) shown.push_back(std::string("show '") + c + "'");
  return shown;
}

const Log CarrierLostMessage = Joined({Shown("Carrier lost"), {"show 0D", "show 0A"}});
const Log MouseTidied = {"int 33 AX=0007 BX=0000 CX=0000 DX=027F", "int 33 AX=0008 BX=0000 CX=0000 DX=00C7",
                         "int 33 AX=0002 BX=0000 CX=0000 DX=0000"};
const std::string FossilFlush = "int 14 AX=0800 BX=0000 CX=0000 DX=0000";
const std::string FossilDeinitialise = "int 14 AX=0500 BX=0000 CX=0000 DX=0000";
const Log UartRestored = {"out 3FC 03", "out 3F9 00", "cli", "out 021 B8", "sti", "vector 0C = F000:E987",
                          "out 020 20"};

// Leaves junk on row 25, which the shutdown must clear, and the cursor on
// row 10, where a "Carrier lost" must appear.
void DirtyTheScreen() {
  ConsoleSetCursor(1, 25);
  ConsoleWriteText("junk on the last row");
  ConsoleSetCursor(1, 10);
}

struct Shutdown {
  const char* Name;
  std::function<void(DoorBench&)> Arrange;
  Log Accesses;
  bool CarrierLostShown;
};

TEST(DoorShutdown, ReleasesTheLineAndParksTheCursorBeforeAnEndWithZero) {
  ForkDeathTestsSharingTheDoorRecords();
  const auto overFossil = [](DoorBench& bench, ByteScript status) {
    DoorSettings.LocalMode = false;
    DoorSettings.UseFossil = true;
    bench.Drivers.FossilStatus = status;
  };
  const auto overUart = [](DoorBench& bench, ByteScript modemStatus) {
    OpenSimulatedUart(bench.Pc);
    DoorSettings.LocalMode = false;
    bench.Pc.ModemStatus = modemStatus;
  };
  const Shutdown cases[] = {
      {"local mode touches neither driver", [](DoorBench& bench) { OpenSimulatedUart(bench.Pc); }, {}, false},
      {"local mode with the mouse", [](DoorBench&) { DoorSettings.MouseInUse = true; }, MouseTidied, false},
      {"serial driver, carrier present: flush, then deinitialise",
       [&](DoorBench& bench) {
         overFossil(bench, {{0x88, 1}});
       },
       {FossilFlush, FossilDeinitialise},
       false},
      {"serial driver, carrier lost: no flush",
       [&](DoorBench& bench) {
         overFossil(bench, {{0x08, 1}});
         CarrierWatch();
       },
       {FossilDeinitialise},
       true},
      {"serial driver, no carrier watch: the carrier counts as present",
       [&](DoorBench& bench) {
         overFossil(bench, {{0x08, 1}});
         DoorSettings.NoCarrierWatch = true;
         CarrierWatch();
       },
       {FossilFlush, FossilDeinitialise},
       false},
      {"serial driver with the mouse: the mouse first",
       [&](DoorBench& bench) {
         overFossil(bench, {{0x88, 1}});
         DoorSettings.MouseInUse = true;
       },
       Joined({MouseTidied, {FossilFlush, FossilDeinitialise}}), false},
      {"UART, carrier present",
       [&](DoorBench& bench) {
         overUart(bench, {{0x80, 1}});
       },
       UartRestored, false},
      {"UART, carrier lost",
       [&](DoorBench& bench) {
         overUart(bench, {{0x00, 1}});
         CarrierWatch();
       },
       UartRestored, true},
      {"UART never opened", [](DoorBench&) { DoorSettings.LocalMode = false; }, {}, false},
      {"door file open: closed, its failure ignored",
       [](DoorBench&) { DoorFile = 7; },
       {"int 21 AX=3E00 BX=0007 CX=0000 DX=0000"},
       false},
  };
  for (const Shutdown& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    c.Arrange(bench);
    DirtyTheScreen();
    EventLog::Shared().Clear();
    EXPECT_EXIT((DoorShutdown(), EndProgram(NormalEnd)), testing::ExitedWithCode(0), "");

    Log expected = c.Accesses;
    if (c.CarrierLostShown)
      expected.insert(expected.begin(), CarrierLostMessage.begin(), CarrierLostMessage.end());
    EXPECT_EQ(EventLog::Shared().Events(), expected);
    const ScreenSnapshot& screen = SharedScreen();
    EXPECT_EQ(screen.Row(10).substr(0, 13), c.CarrierLostShown ? "Carrier lost " : Blank.substr(0, 13));
    EXPECT_EQ(screen.Row(25), Blank);
    EXPECT_EQ(screen.CursorColumn, 1);
    EXPECT_EQ(screen.CursorRow, 15);
  }
}

// The run-time report goes to standard output; the child sends it to
// standard error, where the death test can see it.
void ReportOnStandardError() { dup2(STDERR_FILENO, STDOUT_FILENO); }

constexpr const char* RangeReport = "Runtime error 201 at door_output\\.cpp:[0-9]+\\.";

TEST(DoorOutput, ComPortBelowOneOverTheSerialDriverIsARangeErrorWhereThePortIsHandedOver) {
  ForkDeathTestsSharingTheDoorRecords();
  const struct {
    const char* Name;
    bool NoCarrierWatch;
    Log Before;
  } cases[] = {
      {"at the carrier watch, before the character is shown", false, {}},
      {"without the watch, at the send, after it is shown", true, {"show 'A'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    DoorSettings.LocalMode = false;
    DoorSettings.UseFossil = true;
    DoorSettings.ComPort = 0;
    DoorSettings.NoCarrierWatch = c.NoCarrierWatch;
    EXPECT_EXIT((ReportOnStandardError(), DoorSendText(ShortString("AB"))), testing::ExitedWithCode(201),
                RangeReport);
    EXPECT_EQ(EventLog::Shared().Events(), c.Before);
    EXPECT_EQ(SharedScreen().Row(1).substr(0, 2), c.NoCarrierWatch ? "A " : "  ");
  }
}

TEST(DoorShutdown, ComPortBelowOneOverTheSerialDriverFailsAfterTheFileIsClosed) {
  ForkDeathTestsSharingTheDoorRecords();
  for (bool carrierLost : {false, true}) {
    SCOPED_TRACE(carrierLost ? "carrier lost" : "carrier present");
    DoorBench bench;
    DoorSettings.LocalMode = false;
    DoorSettings.UseFossil = true;
    DoorSettings.ComPort = 0;
    DoorSettings.MouseInUse = true;
    CarrierLost = carrierLost;
    DoorFile = 7;
    DirtyTheScreen();
    EventLog::Shared().Clear();
    EXPECT_EXIT((ReportOnStandardError(), DoorShutdown()), testing::ExitedWithCode(201), RangeReport);
    EXPECT_EQ(EventLog::Shared().Events(),
              Joined({MouseTidied, carrierLost ? CarrierLostMessage : Log{}, {"int 21 AX=3E00 BX=0007 CX=0000 DX=0000"}}));
    EXPECT_EQ(SharedScreen().Row(25).substr(0, 4), "junk");
    EXPECT_EQ(SharedScreen().CursorRow, carrierLost ? 11 : 10);
  }
}

TEST(DoorOutput, ComPortBelowOneIsNoErrorWhereNoPortIsHandedToTheSerialDriver) {
  ForkDeathTestsSharingTheDoorRecords();
  const struct {
    const char* Name;
    bool LocalMode;
    bool UseFossil;
  } cases[] = {{"local mode, serial driver", true, true}, {"UART", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    DoorSettings.LocalMode = c.LocalMode;
    DoorSettings.UseFossil = c.UseFossil;
    DoorSettings.ComPort = 0;
    EXPECT_EXIT((DoorSendLine(ShortString("AB")), DoorShutdown(), EndProgram(NormalEnd)), testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(SharedScreen().CursorRow, 15);
  }
}

}  // namespace
