// The program with its clock standing still at the moment in
// KELVOR_FIXED_CLOCK, "YYYY-MM-DD HH:MM:SS", for the timeclock's program
// tests where no clock-faking library reaches; everything else is the
// program's own start, work and end.
#include <cstdio>
#include <cstdlib>

#include "driver/reset.hpp"
#include "driver/startup.hpp"
#include "host/clock.hpp"
#include "runtime/runtime.hpp"

namespace {

class FixedClock final : public HostClock {
 public:
  explicit FixedClock(const char* moment) {
    if (moment != nullptr)
      std::sscanf(moment, "%d-%d-%d %d:%d:%d", &sample_.Year, &sample_.Month, &sample_.Day, &sample_.Hour,
                  &sample_.Minute, &sample_.Second);
  }
  ClockSample Sample() override { return sample_; }

 private:
  ClockSample sample_ = {1995, 3, 1, 12, 0, 0, 0};
};

}  // namespace

int main(int argumentCount, char** arguments) {
  static FixedClock clock(std::getenv("KELVOR_FIXED_CLOCK"));
  BindClock(&clock);
  StartUp();
  Main(argumentCount, arguments);
  EndProgram(NormalEnd);
}
