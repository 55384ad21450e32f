#pragma once

#include <cstdint>

// The software interrupts the door layer calls: the serial driver's (14h),
// DOS's (21h) and the mouse driver's (33h). A call hands over a register
// block and gets the driver's answer back in the same block.
enum InterruptNumber : std::uint8_t {
  SerialDriverInterrupt = 0x14,
  DosInterrupt = 0x21,
  MouseInterrupt = 0x33,
};

struct Registers {
  std::uint16_t AX = 0;
  std::uint16_t BX = 0;
  std::uint16_t CX = 0;
  std::uint16_t DX = 0;

  std::uint8_t AH() const { return static_cast<std::uint8_t>(AX >> 8); }
  std::uint8_t AL() const { return static_cast<std::uint8_t>(AX & 0xFF); }
  void SetAH(std::uint8_t value) { AX = static_cast<std::uint16_t>((AX & 0x00FF) | (value << 8)); }
  void SetAL(std::uint8_t value) { AX = static_cast<std::uint16_t>((AX & 0xFF00) | value); }
};

class Interrupts {
 public:
  virtual ~Interrupts() = default;
  virtual void Call(std::uint8_t number, Registers& registers) = 0;
};

// The binding in use; the host's unless a test bound another. The host has
// no multitasker, no serial driver and no mouse driver: the multitasker check
// answers AL = FFh (absent) as plain DOS does, and every other call returns
// with the registers as they were given.
Interrupts& HostInterrupts();
// Binds `interrupts` (nullptr: the host's again); returns the previous binding.
Interrupts* BindInterrupts(Interrupts* interrupts);
