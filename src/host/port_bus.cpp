/*
 * Holds the one port bus in use, never null: a bus that does nothing stands in until another is
 * bound.
 */
#include "host/port_bus.hpp"

namespace {

class NoBus final : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override { return 0xFF; }
  void Out(std::uint16_t, std::uint8_t) override {}
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  void SetVector(std::uint8_t, FarPointer) override {}
};

NoBus noBus;
PortBus* bound = &noBus;

}  // namespace

PortBus& HostPorts() { return *bound; }

// Null puts the idle bus back.
PortBus* BindPortBus(PortBus* ports) {
  PortBus* previous = bound;
  bound = ports != nullptr ? ports : &noBus;
  return previous;
}
