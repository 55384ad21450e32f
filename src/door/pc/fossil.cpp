#include "door/pc/fossil.hpp"

#include "door/pc/interrupts.hpp"

namespace {

enum FossilFunction : std::uint8_t {
  TransmitWithWait = 0x01,
  RequestStatus = 0x03,
  Deinitialise = 0x05,
  FlushOutput = 0x08,
};

constexpr std::uint8_t CarrierDetect = 0x80;

Registers Call(FossilFunction function, std::uint16_t port, std::uint8_t al = 0) {
  Registers registers;
  registers.SetAH(function);
  registers.SetAL(al);
  registers.DX = port;
  HostInterrupts().Call(SerialDriverInterrupt, registers);
  return registers;
}

}  // namespace

void FossilSendChar(std::uint16_t port, std::uint8_t c) { Call(TransmitWithWait, port, c); }

bool FossilCarrier(std::uint16_t port) { return (Call(RequestStatus, port).AL() & CarrierDetect) != 0; }

void FossilFlushOutput(std::uint16_t port) { Call(FlushOutput, port); }

void FossilDeinit(std::uint16_t port) { Call(Deinitialise, port); }
