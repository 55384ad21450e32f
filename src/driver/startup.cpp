#include "driver/startup.hpp"

#include "door/ansi.hpp"
#include "door/console.hpp"
#include "door/pc/probes.hpp"
#include "door/pc/uart.hpp"
#include "runtime/runtime.hpp"

void StartUp() {
  StartRuntime();
  // Reals are computed in software with the same results on every host, so
  // floating point needs no step of its own.
  ConsoleStart();
  UartDefaults();
  DesqviewPresent = DesqviewProbe();
  AnsiReset();
}
