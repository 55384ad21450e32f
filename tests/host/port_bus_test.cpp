/*
 * Writes 0x00 to several ports and expects 0xFF back, so nothing kept the byte; port 0x21 still
 * reads 0xFF after the interrupt calls.
 */
#include "host/port_bus.hpp"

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

}  // namespace
