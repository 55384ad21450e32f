#pragma once

#include <cstdint>

// The PC's I/O ports, its interrupt flag and its interrupt vector table, as
// the UART driver uses them.
struct FarPointer {
  std::uint16_t Offset = 0;
  std::uint16_t Segment = 0;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};

class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
  // Through DOS, as a program must, so that the system knows of the change.
  virtual void SetVector(std::uint8_t number, FarPointer vector) = 0;
};

// The binding in use; the host's unless a test bound another. The host has
// no PC bus, and the program opens no port on it: a read gives FFh, as an
// ISA port with nothing behind it does, and everything else does nothing.
PortBus& HostPorts();
// Binds `ports` (nullptr: the host's again); returns the previous binding.
PortBus* BindPortBus(PortBus* ports);
