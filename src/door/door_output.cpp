#include "door/door_output.hpp"

#include <source_location>
#include <string_view>

#include "door/ansi.hpp"
#include "door/console.hpp"
#include "door/door_settings.hpp"
#include "door/pc/fossil.hpp"
#include "door/pc/probes.hpp"
#include "door/pc/uart.hpp"
#include "runtime/runtime.hpp"

namespace {

// The serial driver counts ports from 0; a ComPort below 1 is a range error,
// reported where the port was about to be handed over.
std::uint16_t FossilPort(std::source_location where = std::source_location::current()) {
  std::int32_t port = DoorSettings.ComPort - 1;
  if (Failure outside = RangeCheck(port, 0, 0xFFFF, where)) FailProgram(outside);
  return static_cast<std::uint16_t>(port);
}

void ReportCarrierLost() {
  for (char c : std::string_view("Carrier lost")) ConsoleWriteChar(static_cast<std::uint8_t>(c));
  ConsoleNewLine();
}

// Whatever DOS's close answers, the door is ending anyway.
void CloseDoorFile() {
  if (DoorFile != NoDoorFile) DosCloseFile(DoorFile);
}

void ReleaseLine() {
  if (!DoorSettings.UseFossil) {
    UartRestore();
    return;
  }
  if (!CarrierLost) FossilFlushOutput(FossilPort());
  FossilDeinit(FossilPort());
}

}  // namespace

void DoorSendText(const ShortString& s) {
  if (CarrierLost) return;
  for (int i = 0; i < s.Length(); ++i) DoorSendChar(static_cast<std::uint8_t>(s[i]));
}

void DoorSendLine(const ShortString& s) { DoorSendText(s + "\r\n"); }

void DoorSendChar(std::uint8_t c) {
  CarrierWatch();
  AnsiWriteChar(c);
  if (!DoorSettings.LocalMode && !CarrierLost) RemoteSendChar(c);
}

void RemoteSendChar(std::uint8_t c) {
  if (CarrierLost) return;
  if (DoorSettings.UseFossil) {
    FossilSendChar(FossilPort(), c);
  } else {
    UartSendByte(c);
  }
}

void CarrierWatch() {
  if (DoorSettings.NoCarrierWatch || DoorSettings.LocalMode) return;
  bool carrier = DoorSettings.UseFossil ? FossilCarrier(FossilPort()) : UartCarrier();
  if (!carrier) CarrierLost = true;
}

void DoorShutdown() {
  if (DoorSettings.MouseInUse) {
    MouseResetRanges();
    MouseHideCursor();
  }
  if (CarrierLost) ReportCarrierLost();
  CloseDoorFile();
  if (!DoorSettings.LocalMode) ReleaseLine();
  ConsoleSetCursor(1, ConsoleRunRow(25));
  ConsoleClearLineEnd();
  ConsoleSetCursor(1, ConsoleRunRow(15));
}
