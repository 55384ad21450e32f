#include "door/pc/port_bus.hpp"

#include "host/binding.hpp"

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
HostBinding<PortBus> binding(noBus);

}  // namespace

PortBus& HostPorts() { return binding.Bound(); }

PortBus* BindPortBus(PortBus* ports) { return binding.Bind(ports); }
