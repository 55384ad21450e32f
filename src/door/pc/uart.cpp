#include "door/pc/uart.hpp"

UartStateRecord UartState;

namespace {

enum UartRegister : std::uint16_t {
  TransmitterHolding = 0,
  InterruptEnable = 1,
  ModemControl = 4,
  LineStatus = 5,
  ModemStatus = 6,
};

constexpr std::uint8_t DtrRtsOut2 = 0x0B;
constexpr std::uint8_t TransmitterEmpty = 0x20;
constexpr std::uint8_t ClearToSend = 0x10;
constexpr std::uint8_t CarrierDetect = 0x80;

constexpr std::uint16_t PicCommand = 0x20;
constexpr std::uint16_t PicMask = 0x21;
constexpr std::uint8_t EndOfInterrupt = 0x20;
constexpr std::uint8_t FirstIrqVector = 8;

std::uint8_t Read(UartRegister reg) {
  return HostPorts().In(static_cast<std::uint16_t>(UartState.UartBase + reg));
}

void Write(UartRegister reg, std::uint8_t value) {
  HostPorts().Out(static_cast<std::uint16_t>(UartState.UartBase + reg), value);
}

void WaitForClearToSend() {
  for (int poll = 0; poll < UartCtsPollLimit; ++poll) {
    if ((Read(ModemStatus) & ClearToSend) != 0) return;
  }
}

void WaitForTransmitterEmpty() {
  while ((Read(LineStatus) & TransmitterEmpty) == 0) {
  }
}

}  // namespace

void UartDefaults() {
  UartState.UartOpen = false;
  UartState.OutputHeld = false;
  UartState.WaitCts = true;
  constexpr std::uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  constexpr std::uint8_t irqs[4] = {4, 3, 4, 3};
  for (int port = 0; port < 4; ++port) {
    UartState.ComBase[port] = bases[port];
    UartState.ComIrq[port] = irqs[port];
  }
}

void UartSendByte(std::uint8_t c) {
  if (UartState.UartBase == 0) return;
  Write(ModemControl, DtrRtsOut2);
  if (UartState.WaitCts) WaitForClearToSend();
  WaitForTransmitterEmpty();
  // Once the carrier is gone nobody will release the hold.
  while (UartState.OutputHeld && UartCarrier()) {
  }
  PortBus& ports = HostPorts();
  ports.DisableInterrupts();
  Write(TransmitterHolding, c);
  ports.EnableInterrupts();
}

bool UartCarrier() {
  if (UartState.UartBase == 0) return false;
  for (int poll = 0; poll < UartCarrierPolls; ++poll) {
    if ((Read(ModemStatus) & CarrierDetect) != 0) return true;
  }
  return false;
}

void UartRestore() {
  if (!UartState.UartOpen) return;
  Write(ModemControl, UartState.SavedMcr);
  Write(InterruptEnable, UartState.SavedIer);
  PortBus& ports = HostPorts();
  ports.DisableInterrupts();
  ports.Out(PicMask, UartState.SavedPicMask);
  ports.EnableInterrupts();
  ports.SetVector(static_cast<std::uint8_t>(UartState.UartIrq + FirstIrqVector), UartState.SavedVector);
  UartState.UartOpen = false;
  ports.Out(PicCommand, EndOfInterrupt);
}
