/*
 * Checks the world map's tables of names, continents and borders against each other. Territories
 * are numbered from 1 but the tables are indexed from 0, hence `t - 1`; the sets hold the number
 * itself.
 */
#include "game/world_map.hpp"

#include <gtest/gtest.h>

namespace {

TEST(WorldMap, TerritoryNamesFitTheirField) {
  for (int t = 1; t <= TerritoryCount; ++t) {
    EXPECT_FALSE(TerritoryNames[t - 1].empty()) << t;
    EXPECT_LE(TerritoryNames[t - 1].size(), 12u) << t;
  }
  EXPECT_EQ(TerritoryNames[0], "Afghanistan");
  EXPECT_EQ(TerritoryNames[41], "Taimyr");
}

TEST(WorldMap, EveryTerritoryIsInExactlyOneContinent) {
  int bonuses = 0;
  for (int t = 1; t <= TerritoryCount; ++t) {
    int containing = 0;
    for (const Continent& continent : Continents) containing += Contains(continent.Members, t);
    EXPECT_EQ(containing, 1) << TerritoryNames[t - 1];
  }
  for (const Continent& continent : Continents) {
    EXPECT_FALSE(Contains(continent.Members, 0) || Contains(continent.Members, 43)) << continent.Name;
    bonuses += continent.Bonus;
  }
  EXPECT_EQ(bonuses, 3 + 7 + 2 + 5 + 5 + 2);
}

TEST(WorldMap, EightyTwoBordersListedFromBothSides) {
  int listed = 0;
  for (int t = 1; t <= TerritoryCount; ++t) {
    TerritorySet neighbours = Neighbours[t - 1];
    EXPECT_FALSE(Contains(neighbours, t)) << "borders itself: " << t;
    // The mask keeps bits 1 to 42, so a stray bit 0, or 43 and above, fails here; the loop below
    // would pass over it.
    EXPECT_EQ(neighbours & ~(((TerritorySet{1} << 43) - 1) & ~TerritorySet{1}), 0u) << t;
    for (int u = 1; u <= TerritoryCount; ++u) {
      if (!Contains(neighbours, u)) continue;
      ++listed;
      EXPECT_TRUE(Contains(Neighbours[u - 1], t)) << t << " lists " << u << " but not back";
    }
  }
  // Each border is counted once from either end, so 82 borders make 164 entries.
  EXPECT_EQ(listed, 2 * 82);
}

}  // namespace
