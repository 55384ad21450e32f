#pragma once

#include <cstdint>

#include "door/pc/port_bus.hpp"

// The 8250-family UART driven directly through its ports, with the 8259
// interrupt controller beside it. Opening a port (choosing UartBase and
// UartIrq, saving what UartRestore puts back, setting UartOpen) belongs to
// whoever opens it; Kelvor opens none.
struct UartStateRecord {
  bool WaitCts = true;
  std::uint16_t ComBase[4] = {};  // COM1 to COM4
  std::uint8_t ComIrq[4] = {};
  FarPointer SavedVector;
  std::uint8_t SavedPicMask = 0;
  std::uint8_t SavedIer = 0;
  std::uint8_t SavedMcr = 0;
  bool UartOpen = false;
  bool OutputHeld = false;  // while set and the carrier holds, sends wait
  std::uint16_t UartBase = 0;  // 0: no UART in use (no PC puts one there)
  std::uint8_t UartIrq = 0;    // 0 to 7, master controller only
};

extern UartStateRecord UartState;

// Reads of the modem status register that a send waits for clear-to-send
// before it sends anyway, so that a modem or cable that never raises it
// costs a pause per byte instead of the door hanging for good.
constexpr int UartCtsPollLimit = 65536;
// Consecutive reads without carrier detect that count as a lost carrier.
constexpr int UartCarrierPolls = 500;

void UartDefaults();
// With no UART in use the byte goes nowhere.
void UartSendByte(std::uint8_t c);
// With no UART in use there is no caller's line, hence no carrier.
bool UartCarrier();
// Puts an open port's saved state back and marks it closed; on a closed port
// it does nothing.
void UartRestore();
