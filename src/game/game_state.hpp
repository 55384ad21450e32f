#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/file_real.hpp"
#include "runtime/short_string.hpp"

constexpr int TerritoryCount = 42;
constexpr int PlayerCount = 6;
constexpr int CountersPerPlayer = 3;
constexpr int NameSlotCount = 3;
constexpr int NameLength = 17;

// A game's record, as the driver holds it. Territory t (1 to 42) is at index t - 1 of
// the territory rows, player slot i (1 to 6) at index i - 1 of the player
// rows; Owner holds player slots 1 to 6.
struct GameState {
  std::int16_t Strength[TerritoryCount];
  std::uint8_t Owner[TerritoryCount];
  ShortString PlayerName[PlayerCount];
  bool PlayerFlag[PlayerCount];
  FileReal LastPlayed[PlayerCount];
  std::int16_t Counters[PlayerCount][CountersPerPlayer];
  std::uint8_t GameByte;
  std::uint16_t StatusBase;
  FileReal Timeclock;
  bool TenThousandMarker;
  bool HundredMarker;
  std::int16_t TailValue;
  ShortString NameSlots[NameSlotCount];
};

constexpr std::string_view EmptyNameSlot = "NONE";
