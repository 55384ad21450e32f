#include "door/pc/port_bus.hpp"

#include <gtest/gtest.h>

namespace {

TEST(HostPorts, HasNothingBehindAnyPort) {
  PortBus& ports = HostPorts();
  for (int port : {0x20, 0x21, 0x3F8, 0x3FE, 0x2FD}) {
    SCOPED_TRACE(port);
    ports.Out(static_cast<std::uint16_t>(port), 0x00);
    EXPECT_EQ(ports.In(static_cast<std::uint16_t>(port)), 0xFF);
  }
  ports.DisableInterrupts();
  ports.SetVector(0x0C, {0x0100, 0x2000});
  ports.EnableInterrupts();
  EXPECT_EQ(ports.In(0x21), 0xFF);
}

class Grounded final : public PortBus {
 public:
  std::uint8_t In(std::uint16_t) override { return 0x00; }
  void Out(std::uint16_t, std::uint8_t) override {}
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  void SetVector(std::uint8_t, FarPointer) override {}
};

TEST(BindPortBus, ReturnsThePreviousBindingAndNullRestoresTheHost) {
  Grounded grounded;
  PortBus* host = BindPortBus(&grounded);
  EXPECT_EQ(HostPorts().In(0x3FE), 0x00);
  EXPECT_EQ(BindPortBus(nullptr), &grounded);
  EXPECT_EQ(&HostPorts(), host);
  EXPECT_EQ(HostPorts().In(0x3FE), 0xFF);
}

}  // namespace
