// The program's own entry path with its clock frozen, so that a run gives the
// same bytes wherever it runs, with no time-faking library (which a Windows
// build could not preload): at the moment in KELVOR_FROZEN_CLOCK,
// "YYYY-MM-DD HH:MM:SS", or else at the proof's.
#include <cstdlib>

#include "driver/reset.hpp"
#include "driver/startup.hpp"
#include "proof/frozen_clock.hpp"
#include "runtime/runtime.hpp"

int main(int argumentCount, char** arguments) {
  const char* moment = std::getenv("KELVOR_FROZEN_CLOCK");
  static FrozenClock clock = moment != nullptr ? FrozenClock(moment) : FrozenClock();
  BindClock(&clock);
  StartUp();
  EndRun(Main(argumentCount, arguments));
}
