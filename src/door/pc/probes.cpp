#include "door/pc/probes.hpp"

#include "door/pc/interrupts.hpp"

bool DesqviewPresent = false;
std::uint16_t DesqviewVersion = 0;

namespace {

enum MouseFunction : std::uint16_t {
  HideCursor = 0x0002,
  HorizontalRange = 0x0007,
  VerticalRange = 0x0008,
};

void CallMouse(MouseFunction function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Registers registers;
  registers.AX = function;
  registers.CX = cx;
  registers.DX = dx;
  HostInterrupts().Call(MouseInterrupt, registers);
}

}  // namespace

bool DesqviewProbe() {
  // DOS without the multitasker takes this as setting the date to an
  // impossible one ("DE", "SQ"), refuses it with AL = FFh and changes nothing.
  Registers registers;
  registers.AX = 0x2B01;
  registers.CX = 0x4445;
  registers.DX = 0x5351;
  HostInterrupts().Call(DosInterrupt, registers);
  DesqviewPresent = registers.AL() != 0xFF;
  DesqviewVersion = DesqviewPresent ? registers.BX : 0;
  return DesqviewPresent;
}

void DosCloseFile(std::uint16_t handle) {
  Registers registers;
  registers.SetAH(0x3E);
  registers.BX = handle;
  HostInterrupts().Call(DosInterrupt, registers);
}

void MouseHideCursor() { CallMouse(HideCursor); }

void MouseResetRanges() {
  CallMouse(HorizontalRange, 0, 639);
  CallMouse(VerticalRange, 0, 199);
}
