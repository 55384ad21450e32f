#pragma once

#include <string>

#include "calendar/extended.hpp"
#include "host/clock.hpp"

// One day before the program's readings of the clock, from before it started
// to after it ended. The program reads the clock afresh for each of a game's
// six slots, so the slots may differ by the time those readings take. The
// game's clock is the time of day (from 2000 on every date is its day 0), so
// across midnight the later reading is almost a day below the earlier one:
// the window then runs from Earliest to the day's end and from its start to
// Latest.
struct RunWindow {
  Extended Earliest;
  Extended Latest;

  // Opened before a run, closed after it.
  static RunWindow Open();
  void Close();
  bool Holds(Extended moment) const;
  // `line` is a moment in the form the program writes, within the window.
  bool HoldsLine(const std::string& line) const;
};

// A day before the moment the game makes of `sample`, narrowed as the
// program narrows it, which keeps the order of the values.
Extended DayBefore(const ClockSample& sample);
