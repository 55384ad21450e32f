#include "door/pc/interrupts.hpp"

#include "host/binding.hpp"

namespace {

constexpr std::uint16_t MultitaskerCheck = 0x2B01;

class NoDrivers final : public Interrupts {
 public:
  void Call(std::uint8_t number, Registers& registers) override {
    // DOS reads the check as a request to set an impossible date and refuses it.
    if (number == DosInterrupt && registers.AX == MultitaskerCheck) registers.SetAL(0xFF);
  }
};

NoDrivers noDrivers;
HostBinding<Interrupts> binding(noDrivers);

}  // namespace

Interrupts& HostInterrupts() { return binding.Bound(); }

Interrupts* BindInterrupts(Interrupts* interrupts) { return binding.Bind(interrupts); }
