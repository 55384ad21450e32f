#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "game/game_state.hpp"

// The map that gives the territory rows their meaning. Territories are
// numbered 1 to 42 as in the game file.

// Bit t is set for territory t.
using TerritorySet = std::uint64_t;

constexpr TerritorySet Territories(std::initializer_list<int> members) {
  TerritorySet set = 0;
  for (int t : members) set |= TerritorySet{1} << t;
  return set;
}

constexpr bool Contains(TerritorySet set, int territory) { return (set >> territory & 1) != 0; }

struct Continent {
  std::string_view Name;
  int Bonus;
  TerritorySet Members;
};

constexpr int ContinentCount = 6;

extern const std::string_view TerritoryNames[TerritoryCount];  // territory t at t - 1
extern const Continent Continents[ContinentCount];
extern const TerritorySet Neighbours[TerritoryCount];  // territory t at t - 1
