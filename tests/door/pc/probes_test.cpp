#include "door/pc/probes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/simulated_pc.hpp"

namespace {

using Log = std::vector<std::string>;

TEST(DesqviewProbe, AsksDosOnceAndKeepsTheVersionOnlyWhenPresent) {
  const struct {
    const char* Name;
    bool Installed;
    std::uint16_t Bx;
    bool Present;
    std::uint16_t Version;
  } cases[] = {
      {"absent, BX untouched", false, 0x0000, false, 0},
      {"absent, BX holding something", false, 0x1234, false, 0},
      {"present, version 2.26", true, 0x021A, true, 0x021A},
      {"present, version word 0", true, 0x0000, true, 0},
  };
  const Log check = {"int 21 AX=2B01 BX=0000 CX=4445 DX=5351"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    bench.Drivers.DesqviewInstalled = c.Installed;
    bench.Drivers.DesqviewBx = c.Bx;
    DesqviewPresent = !c.Present;
    DesqviewVersion = 0xBEEF;
    EXPECT_EQ(DesqviewProbe(), c.Present);
    EXPECT_EQ(DesqviewPresent, c.Present);
    EXPECT_EQ(DesqviewVersion, c.Version);
    EXPECT_EQ(EventLog::Shared().Events(), check);
  }
}

TEST(Mouse, HidesTheCursorAndSetsTheRangesHorizontalFirst) {
  DoorBench bench;
  MouseHideCursor();
  EXPECT_EQ(EventLog::Shared().Events(), Log{"int 33 AX=0002 BX=0000 CX=0000 DX=0000"});
  EventLog::Shared().Clear();
  MouseResetRanges();
  EXPECT_EQ(EventLog::Shared().Events(),
            (Log{"int 33 AX=0007 BX=0000 CX=0000 DX=027F", "int 33 AX=0008 BX=0000 CX=0000 DX=00C7"}));
}

}  // namespace
