#pragma once

#include "calendar/file_real.hpp"
#include "game/game_file.hpp"
#include "runtime/short_string.hpp"

// Where a game's timeclock lies: between 60 days ago and now, or
// outside, which means the machine's clock was changed or the file damaged.
enum class TimeclockVerdict { Plausible, Ahead, TooFarBack };
TimeclockVerdict JudgeTimeclock(FileReal timeclock);

// Whether a game's timeclock is plausible; where it is not, tells
// the sysop through the door and shuts the door down, and the run is to
// end. A log gets the reason on a line after the game's message.
bool CheckTimeclock(GameNumber game, FileReal timeclock);

// Why an implausible timeclock stops the run, and what to do: "the
// timeclock, 03/02/95 12:00:00, lies in the future (today is ...); this game
// and every later one were left as they were: ...". `ran`: told of a run,
// else of a dry run.
ShortString TimeclockWords(FileReal timeclock, TimeclockVerdict verdict, bool ran);
