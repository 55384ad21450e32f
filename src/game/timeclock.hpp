#pragma once

#include "calendar/file_real.hpp"
#include "runtime/short_string.hpp"

// Where a game's timeclock lies: between 60 days ago and now, or
// outside, which means the machine's clock was changed or the file damaged.
enum class TimeclockVerdict { Plausible, Ahead, TooFarBack };
TimeclockVerdict JudgeTimeclock(FileReal timeclock);

// Why an implausible timeclock stops the run, and what to do: "the
// timeclock, 03/02/95 12:00:00, lies in the future (today is ...); this game
// and every later one were left as they were: ...". `ran`: told of a run,
// else of a dry run.
ShortString TimeclockWords(FileReal timeclock, TimeclockVerdict verdict, bool ran);
