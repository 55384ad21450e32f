#include "door/door_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_settings.hpp"
#include "door/pc/uart.hpp"
#include "support/simulated_pc.hpp"

namespace {

using Log = std::vector<std::string>;

Log Events() { return EventLog::Shared().Events(); }

std::string FossilCall(std::uint8_t function, std::uint8_t al, std::uint16_t port) {
  char text[48];
  std::snprintf(text, sizeof text, "int 14 AX=%02X%02X BX=0000 CX=0000 DX=%04X", function, al, port);
  return text;
}
std::string Status(std::uint16_t port = 0) { return FossilCall(0x03, 0, port); }
std::string Send(char c, std::uint16_t port = 0) {
  return FossilCall(0x01, static_cast<std::uint8_t>(c), port);
}
std::string Shown(char c) { return std::string("show '") + c + "'"; }

// The bytes that reached the serial driver's transmit function, in order.
std::string SentThroughFossil() {
  std::string sent;
  for (const std::string& event : Events()) {
    if (event.starts_with("int 14 AX=01"))
      sent += static_cast<char>(std::stoi(event.substr(12, 2), nullptr, 16));
  }
  return sent;
}

void UseFossilLine(DoorBench& bench, ByteScript status) {
  DoorSettings.LocalMode = false;
  DoorSettings.UseFossil = true;
  bench.Drivers.FossilStatus = status;
}

TEST(DoorOutput, LocalModeOnlyShowsAndNeverTestsTheCarrierOrTouchesADriver) {
  for (bool useFossil : {false, true}) {
    SCOPED_TRACE(useFossil ? "serial driver" : "UART");
    DoorBench bench;
    OpenSimulatedUart(bench.Pc);
    DoorSettings.UseFossil = useFossil;
    bench.Drivers.FossilStatus = {{0x00, 1}};
    bench.Pc.ModemStatus = {{0x00, 1}};
    DoorSendText(ShortString("Hi"));
    EXPECT_EQ(Events(), (Log{Shown('H'), Shown('i')}));
    EXPECT_FALSE(CarrierLost);
    EXPECT_EQ(SharedScreen().Row(1).substr(0, 3), "Hi ");
  }
}

TEST(DoorSendChar, WatchesTheCarrierThenShowsThenSends) {
  {
    SCOPED_TRACE("serial driver, COM2");
    DoorBench bench;
    UseFossilLine(bench, {{0x88, 1}});
    DoorSettings.ComPort = 2;
    DoorSendText(ShortString("AB"));
    EXPECT_EQ(Events(), (Log{Status(1), Shown('A'), Send('A', 1), Status(1), Shown('B'), Send('B', 1)}));
  }
  {
    SCOPED_TRACE("UART");
    DoorBench bench;
    OpenSimulatedUart(bench.Pc);
    DoorSettings.LocalMode = false;
    DoorSendChar('A');
    EXPECT_EQ(Events(), (Log{"in 3FE = B0", Shown('A'), "out 3FC 0B", "in 3FE = B0", "in 3FD = 60", "cli",
                             "out 3F8 41", "sti"}));
  }
}

TEST(DoorSendText, TheCallerGetsEveryByteWhileTheLocalScreenInterpretsThem) {
  DoorBench bench;
  UseFossilLine(bench, {{0x88, 1}});
  const std::string text = "\x1b[5;10HX";
  DoorSendText(ShortString(text));
  EXPECT_EQ(SentThroughFossil(), text);
  EXPECT_EQ(SharedScreen().Row(5).substr(8, 3), " X ");
  EXPECT_EQ(SharedScreen().Row(1), std::string(80, ' '));
}

TEST(DoorSendLine, AddsTheLineEndAsFarAs255CharactersAllow) {
  const std::string s254(254, 'x');
  const std::string s255(255, 'y');
  const struct {
    const char* Name;
    std::string Text;
    std::string Sent;
  } cases[] = {
      {"empty", "", "\r\n"},
      {"short", "Hello", "Hello\r\n"},
      {"254 characters: only the carriage return fits", s254, s254 + "\r"},
      {"255 characters: no line end fits", s255, s255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DoorBench bench;
    UseFossilLine(bench, {{0x88, 1}});
    DoorSendLine(ShortString(c.Text));
    EXPECT_EQ(SentThroughFossil(), c.Sent);
    EXPECT_FALSE(EventLog::Shared().Overflowed());
  }
}

TEST(DoorSendText, CarrierDroppingPartWayShowsTheRestWithoutSendingItAndDropsLaterTexts) {
  DoorBench bench;
  UseFossilLine(bench, {{0x88, 2}, {0x08, 1}});
  DoorSendText(ShortString("ABCD"));
  EXPECT_EQ(Events(), (Log{Status(), Shown('A'), Send('A'), Status(), Shown('B'), Send('B'), Status(),
                           Shown('C'), Status(), Shown('D')}));
  EXPECT_TRUE(CarrierLost);

  // The carrier coming back changes nothing: the loss is for good.
  bench.Drivers.FossilStatus = {{0x88, 1}};
  EventLog::Shared().Clear();
  DoorSendLine(ShortString("EF"));
  DoorSendText(ShortString("GH"));
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(CarrierLost);
  EXPECT_EQ(SharedScreen().Row(1).substr(0, 5), "ABCD ");
}

TEST(DoorSendText, UartCarrierGoneFor500ReadsStopsTheSending) {
  DoorBench bench;
  OpenSimulatedUart(bench.Pc);
  DoorSettings.LocalMode = false;
  UartState.WaitCts = false;
  // The watch before "A" sees the carrier at once, before "B" after 499
  // clear reads (short of a loss), before "C" never in 500.
  bench.Pc.ModemStatus = {{0x80, 1}, {0x00, 499}, {0x80, 1}, {0x00, 1}};
  DoorSendText(ShortString("ABC"));
  EXPECT_EQ(bench.Pc.Sent, (std::vector<std::uint8_t>{'A', 'B'}));
  EXPECT_TRUE(CarrierLost);
  EXPECT_EQ(SharedScreen().Row(1).substr(0, 4), "ABC ");
}

TEST(DoorSendText, AUartNobodyOpenedIsALineWithoutCarrier) {
  DoorBench bench;
  DoorSettings.LocalMode = false;
  DoorSendText(ShortString("AB"));
  EXPECT_TRUE(CarrierLost);
  EXPECT_EQ(Events(), (Log{Shown('A'), Shown('B')}));
}

TEST(DoorSendText, NoCarrierWatchSendsEverythingWhateverTheLine) {
  DoorBench bench;
  UseFossilLine(bench, {{0x00, 1}});
  DoorSettings.NoCarrierWatch = true;
  DoorSendLine(ShortString("AB"));
  EXPECT_EQ(Events(), (Log{Shown('A'), Send('A'), Shown('B'), Send('B'), "show 0D", Send('\r'), "show 0A",
                           Send('\n')}));
  EXPECT_FALSE(CarrierLost);
}

TEST(RemoteSendChar, SendsRegardlessOfLocalModeButNeverAfterTheCarrierIsLost) {
  DoorBench bench;
  DoorSettings.UseFossil = true;
  RemoteSendChar('A');
  CarrierLost = true;
  RemoteSendChar('B');
  EXPECT_EQ(Events(), Log{Send('A')});
}

TEST(CarrierWatch, NeverClearsALostCarrier) {
  DoorBench bench;
  UseFossilLine(bench, {{0x88, 1}});
  CarrierLost = true;
  CarrierWatch();
  EXPECT_TRUE(CarrierLost);
  EXPECT_EQ(Events(), Log{Status()});
}

}  // namespace
