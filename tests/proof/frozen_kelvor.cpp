// The program's own entry path with its clock frozen, so that a run gives the
// same bytes wherever it runs; no time-faking library, which a Windows build
// could not preload.
#include "driver/reset.hpp"
#include "driver/startup.hpp"
#include "proof/frozen_clock.hpp"
#include "runtime/runtime.hpp"

int main(int argumentCount, char** arguments) {
  static FrozenClock clock;
  BindClock(&clock);
  StartUp();
  Main(argumentCount, arguments);
  EndProgram(NormalEnd);
}
