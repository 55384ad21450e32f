#pragma once

#include <cstddef>

#include "host/night.hpp"

// Appends `count` bytes kelvor wrote to what the night keeps of them: past
// a bound, their start and their end, so that a flood (its account may
// trace it) holds neither the night's memory nor kelvor's last words.
void KeepSaid(KelvorRun& run, const char* bytes, size_t count);
