// Prints, for the demo, each player's last-played moment of the given games
// in the current directory as a date and time, one line per player:
// file|player|date. The game keeps a moment as days since 1 January 1985
// in its own calendar (from 2000 on every date is its day 0), so a moment
// is shown as the calendar date that many days from today's day count.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calendar/calendar.hpp"
#include "game/game_io.hpp"
#include "game/game_state.hpp"
#include "host/identity.hpp"
#include "host/clock.hpp"
#include "runtime/runtime.hpp"

namespace {

double ValueOf(FileReal real) {
  Extended value = real.Widen();
  double magnitude = std::ldexp(static_cast<double>(value.Significand()), value.Exponent());
  return value.Negative() ? -magnitude : magnitude;
}

struct Today {
  std::chrono::sys_days Date;
  DayCount GameDay;
};

Today TodayFromClock() {
  ClockSample sample = Clock().Sample();
  char dateText[16];
  std::snprintf(dateText, sizeof dateText, "%02d/%02d/%02d", sample.Month, sample.Day, sample.Year % 100);
  std::chrono::year_month_day date{std::chrono::year{sample.Year}, std::chrono::month{unsigned(sample.Month)},
                                   std::chrono::day{unsigned(sample.Day)}};
  return {std::chrono::sys_days{date}, DayCountOf(dateText)};
}

// "Wed 23 Dec 2026 21:41:07"
void PrintMoment(const Today& today, FileReal moment) {
  static const char* const Weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  double value = ValueOf(moment);
  double day = std::floor(value);
  long seconds = std::lround((value - day) * 86400.0);
  std::chrono::sys_days date = today.Date + std::chrono::days{static_cast<long>(day) - today.GameDay};
  if (seconds == 86400) {
    date += std::chrono::days{1};
    seconds = 0;
  }
  std::chrono::year_month_day civil{date};
  std::printf("%s %2u %s %d %02ld:%02ld:%02ld", Weekdays[std::chrono::weekday{date}.c_encoding()],
              unsigned(civil.day()), Months[unsigned(civil.month()) - 1], int(civil.year()), seconds / 3600,
              seconds / 60 % 60, seconds % 60);
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (Failure failed = OpenGameDirectory()) FailProgram(failed);
  Today today = TodayFromClock();
  for (int i = 1; i < argumentCount; ++i) {
    GameNumber game = std::atoi(arguments[i]);
    HeldGame held;
    GameState record;
    if (Failure failed = LoadGame(game, IdsAsStarted(), held, record)) FailProgram(failed);
    for (int player = 0; player < PlayerCount; ++player) {
      std::printf("%.*s|%.*s|", int(GameFileName(game).View().size()), GameFileName(game).View().data(),
                  int(record.PlayerName[player].View().size()), record.PlayerName[player].View().data());
      PrintMoment(today, record.LastPlayed[player]);
      std::printf("\n");
    }
  }
  std::fflush(stdout);
  EndProgram(NormalEnd);
}
