#include "door/pc/fossil.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/simulated_pc.hpp"

namespace {

TEST(Fossil, EachOperationCallsTheDriverWithItsFunctionAndPort) {
  const struct {
    const char* Name;
    std::function<void()> Operation;
    std::string Call;
  } cases[] = {
      {"send", [] { FossilSendChar(1, 'A'); }, "int 14 AX=0141 BX=0000 CX=0000 DX=0001"},
      {"status", [] { FossilCarrier(0); }, "int 14 AX=0300 BX=0000 CX=0000 DX=0000"},
      {"flush", [] { FossilFlushOutput(3); }, "int 14 AX=0800 BX=0000 CX=0000 DX=0003"},
      {"deinitialise", [] { FossilDeinit(2); }, "int 14 AX=0500 BX=0000 CX=0000 DX=0002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    c.Operation();
    EXPECT_EQ(EventLog::Shared().Events(), std::vector<std::string>{c.Call});
  }
}

TEST(FossilCarrier, IsTheCarrierDetectBitOfTheReturnedStatus) {
  const struct {
    std::uint8_t Al;
    bool Carrier;
  } cases[] = {{0x88, true}, {0x08, false}, {0x80, true}, {0x7F, false}, {0xFF, true}, {0x00, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "AL = " << std::hex << int{c.Al});
    DoorBench bench;
    bench.Drivers.FossilStatus = {{c.Al, 1}};
    EXPECT_EQ(FossilCarrier(0), c.Carrier);
  }
}

}  // namespace
