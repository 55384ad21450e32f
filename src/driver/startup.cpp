#include "driver/startup.hpp"

#include "door/console.hpp"
#include "runtime/runtime.hpp"

void StartUp() {
  StartRuntime();
  ConsoleStart();
}
