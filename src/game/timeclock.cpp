#include "game/timeclock.hpp"

#include "calendar/calendar.hpp"
#include "calendar/number_text.hpp"
#include "door/door_output.hpp"
#include "game/game_state.hpp"

namespace {

constexpr std::int32_t PlausibleDays = 60;

// A clock set back, or a damaged file: either way the game must not be touched.
bool TimeclockPlausible() {
  const Extended timeclock = Game.Timeclock.Widen();
  if (timeclock > Now().Widen()) return false;
  return !(Now().Widen() - timeclock > Extended::FromInteger(PlausibleDays));
}

}  // namespace

void CheckTimeclock(GameNumber game) {
  if (TimeclockPlausible()) return;
  DoorSendLine(ShortString("Timeclock or game ") + IntText(game).View() + " corrupted!  Inform Sysop!");
  DoorShutdown();
}
