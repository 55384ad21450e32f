#include "host/terminal.hpp"

namespace {

void (*consoleEnding)() = nullptr;

}  // namespace

void SetConsoleEnding(void (*ending)()) { consoleEnding = ending; }

void EndConsole() {
  if (consoleEnding != nullptr) consoleEnding();
}
