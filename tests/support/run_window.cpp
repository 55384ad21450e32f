#include "support/run_window.hpp"

#include <optional>

#include "calendar/calendar.hpp"
#include "calendar/real_text.hpp"

namespace {

class StillClock final : public HostClock {
 public:
  explicit StillClock(const ClockSample& sample) : sample_(sample) {}
  ClockSample Sample() override { return sample_; }

 private:
  ClockSample sample_;
};

}  // namespace

Extended DayBefore(const ClockSample& sample) {
  StillClock clock(sample);
  HostClock* previous = BindClock(&clock);
  const Extended moment = NarrowToFileReal(Now().Widen() - Extended::FromInteger(1)).Widen();
  BindClock(previous);
  return moment;
}

RunWindow RunWindow::Open() {
  const Extended now = DayBefore(Clock().Sample());
  return {now, now};
}

void RunWindow::Close() { Latest = DayBefore(Clock().Sample()); }

bool RunWindow::Holds(Extended moment) const {
  if (Earliest <= Latest) return Earliest <= moment && moment <= Latest;
  return Earliest <= moment || moment <= Latest;
}

bool RunWindow::HoldsLine(const std::string& line) const {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  std::optional<FileReal> value = TokenToReal(std::string_view(line).substr(start)).Value;
  return value.has_value() && RealText(*value).View() == line && Holds(value->Widen());
}
