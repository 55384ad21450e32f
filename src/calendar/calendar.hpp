#pragma once

#include "calendar/file_real.hpp"

// The current moment: whole days since 1 January 1985 plus the fraction of
// the day, from one sample of the local clock.
FileReal Now();
