#include "door/pc/uart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/simulated_pc.hpp"

namespace {

using Log = std::vector<std::string>;

Log Events() { return EventLog::Shared().Events(); }

TEST(UartDefaults, SetsTheStartValuesOfEveryPortAndClosesTheUart) {
  DoorBench bench;
  UartState.UartOpen = true;
  UartState.OutputHeld = true;
  UartState.WaitCts = false;
  UartDefaults();
  EXPECT_FALSE(UartState.UartOpen);
  EXPECT_FALSE(UartState.OutputHeld);
  EXPECT_TRUE(UartState.WaitCts);
  const struct {
    int Port;
    std::uint16_t Base;
    std::uint8_t Irq;
  } ports[] = {{1, 0x3F8, 4}, {2, 0x2F8, 3}, {3, 0x3E8, 4}, {4, 0x2E8, 3}};
  for (const auto& port : ports) {
    SCOPED_TRACE(port.Port);
    EXPECT_EQ(UartState.ComBase[port.Port - 1], port.Base);
    EXPECT_EQ(UartState.ComIrq[port.Port - 1], port.Irq);
  }
  EXPECT_TRUE(Events().empty());
}

TEST(UartCarrier, PollsTheModemStatusUpTo500TimesForCarrierDetect) {
  const struct {
    const char* Name;
    ByteScript ModemStatus;
    bool Carrier;
    Log Reads;
  } cases[] = {
      {"detect at the first read", {{0x80, 1}}, true, {"in 3FE = 80"}},
      {"only carrier detect counts", {{0x7F, 1}, {0x80, 1}}, true, {"in 3FE = 7F", "in 3FE = 80"}},
      {"detect first at the 500th read",
       {{0x00, 499}, {0x80, 1}},
       true,
       Joined({Repeated("in 3FE = 00", 499), {"in 3FE = 80"}})},
      {"clear on 500 reads, detect at the 501st",
       {{0x70, 500}, {0x80, 1}},
       false,
       Repeated("in 3FE = 70", 500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    OpenSimulatedUart(bench.Pc);
    bench.Pc.ModemStatus = c.ModemStatus;
    EXPECT_EQ(UartCarrier(), c.Carrier);
    EXPECT_EQ(Events(), c.Reads);
  }
}

TEST(UartSendByte, SwitchesTheModemOnWaitsAndWritesTheByteWithInterruptsOff) {
  const Log send = {"cli", "out 3F8 41", "sti"};
  const struct {
    const char* Name;
    bool WaitCts;
    ByteScript ModemStatus;
    ByteScript LineStatus;
    Log Accesses;
  } cases[] = {
      {"no clear-to-send wait: the modem status is never read",
       false,
       {{0x00, 1}},
       {{0x00, 2}, {0x20, 1}},
       Joined({{"out 3FC 0B", "in 3FD = 00", "in 3FD = 00", "in 3FD = 20"}, send})},
      {"waits for clear to send, then for the transmitter",
       true,
       {{0x80, 3}, {0x90, 1}},
       {{0x00, 1}, {0x60, 1}},
       Joined({{"out 3FC 0B"},
               Repeated("in 3FE = 80", 3),
               {"in 3FE = 90", "in 3FD = 00", "in 3FD = 60"},
               send})},
      {"clear to send at the last read of the limit",
       true,
       {{0x00, UartCtsPollLimit - 1}, {0x10, 1}},
       {{0x20, 1}},
       Joined({{"out 3FC 0B"},
               Repeated("in 3FE = 00", UartCtsPollLimit - 1),
               {"in 3FE = 10", "in 3FD = 20"},
               send})},
      {"never clear to send: gives up after the limit and sends anyway",
       true,
       {{0xA0, 1}},
       {{0x20, 1}},
       Joined({{"out 3FC 0B"}, Repeated("in 3FE = A0", UartCtsPollLimit), {"in 3FD = 20"}, send})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    OpenSimulatedUart(bench.Pc);
    UartState.WaitCts = c.WaitCts;
    bench.Pc.ModemStatus = c.ModemStatus;
    bench.Pc.LineStatus = c.LineStatus;
    UartSendByte('A');
    EXPECT_EQ(Events(), c.Accesses);
    EXPECT_FALSE(EventLog::Shared().Overflowed());
    EXPECT_EQ(bench.Pc.Sent, std::vector<std::uint8_t>{'A'});
    EXPECT_EQ(bench.Pc.Mcr, 0x0B);
  }
}

TEST(UartSendByte, HeldOutputWaitsWithFullCarrierPollsUntilReleasedOrTheCarrierIsGone) {
  const Log start = {"out 3FC 0B", "in 3FD = 60"};
  const Log send = {"cli", "out 3F8 41", "sti"};
  {
    SCOPED_TRACE("released during the third pass");
    DoorBench bench;
    OpenSimulatedUart(bench.Pc);
    UartState.WaitCts = false;
    UartState.OutputHeld = true;
    int reads = 0;
    bench.Pc.AfterModemStatusRead = [&reads] {
      if (++reads == 3) UartState.OutputHeld = false;
    };
    UartSendByte('A');
    EXPECT_EQ(Events(), Joined({start, Repeated("in 3FE = B0", 3), send}));
  }
  {
    SCOPED_TRACE("carrier gone: the byte goes out all the same");
    DoorBench bench;
    OpenSimulatedUart(bench.Pc);
    UartState.WaitCts = false;
    UartState.OutputHeld = true;
    bench.Pc.ModemStatus = {{0x80, 2}, {0x00, 1}};
    UartSendByte('A');
    EXPECT_EQ(Events(), Joined({start, Repeated("in 3FE = 80", 2), Repeated("in 3FE = 00", 500), send}));
    EXPECT_TRUE(UartState.OutputHeld);
  }
}

TEST(Uart, NothingOpenedTouchesNoPort) {
  DoorBench bench;
  UartSendByte('A');
  EXPECT_FALSE(UartCarrier());
  UartRestore();
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(bench.Pc.Sent.empty());
}

TEST(UartRestore, PutsTheSavedStateBackInOrderOnceAndThenDoesNothing) {
  DoorBench bench;
  OpenSimulatedUart(bench.Pc);
  UartRestore();
  const Log restore = {"out 3FC 03", "out 3F9 00", "cli", "out 021 B8", "sti", "vector 0C = F000:E987",
                       "out 020 20"};
  EXPECT_EQ(Events(), restore);
  EXPECT_FALSE(UartState.UartOpen);
  EXPECT_EQ(bench.Pc.Mcr, 0x03);
  EXPECT_EQ(bench.Pc.Ier, 0x00);
  EXPECT_EQ(bench.Pc.PicMask, 0xB8);
  EXPECT_EQ(bench.Pc.Vectors[0x0C], (FarPointer{0xE987, 0xF000}));

  UartRestore();
  EXPECT_EQ(Events(), restore);
}

TEST(UartRestore, OnAPortNeverOpenedWritesNothingAndLeavesTheVectorAlone) {
  DoorBench bench;
  UartState.UartBase = SimulatedPc::ComBase;
  UartState.UartIrq = SimulatedPc::ComIrq;
  bench.Pc.Vectors[0x0C] = {0x0100, 0x2000};
  UartRestore();
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(bench.Pc.Vectors[0x0C], (FarPointer{0x0100, 0x2000}));
}

}  // namespace
