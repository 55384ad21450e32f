#pragma once

#include "game/game_file.hpp"

// Returns only when the loaded game's timeclock lies between 60 days ago and
// now; otherwise tells the sysop through the door and shuts the door down.
void CheckTimeclock(GameNumber game);
