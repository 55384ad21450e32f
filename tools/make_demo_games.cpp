// Writes sample games 1, 3 and 200 into the current directory, through the
// program's own save, for the demo.
#include <cstdint>
#include <string_view>

#include "calendar/calendar.hpp"
#include "calendar/extended.hpp"
#include "game/game_io.hpp"
#include "game/game_state.hpp"
#include "host/identity.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr std::string_view Generals[] = {"Hannibal", "Boudica", "Saladin", "Tomoe Gozen", "Sun Tzu",
                                         "Zenobia",  "Scipio",  "Lautaro", "Genghis",     "Joan of Arc"};

FileReal HoursAgo(int hours) {
  return NarrowToFileReal(Now().Widen() - Extended::FromInteger(hours) / Extended::FromInteger(24));
}

void FillSample(int variant) {
  Game = GameState{};
  for (int player = 0; player < PlayerCount; ++player) {
    Game.PlayerName[player] = Generals[(player + variant) % 10];
    Game.PlayerFlag[player] = (player + variant) % 3 != 0;
    Game.LastPlayed[player] = HoursAgo(player * 29 + variant % 4 * 7);
    Game.Counters[player][0] = static_cast<std::int16_t>(3 + player);
    Game.Counters[player][1] = static_cast<std::int16_t>(player * 25 - variant);
    Game.Counters[player][2] = static_cast<std::int16_t>(variant * 100 + player);
  }
  Game.GameByte = static_cast<std::uint8_t>(variant * 7);
  Game.StatusBase = static_cast<std::uint16_t>(variant % 50);
  Game.HundredMarker = variant % 2 == 1;
  // The start of today: no later reading of the clock lies before it, not
  // even one after midnight, where from 2000 on the game's clock starts again.
  Game.Timeclock = NarrowToFileReal(Extended::FromInteger(DayCountOf(TodayText().View())));
  for (int territory = 0; territory < TerritoryCount; ++territory) {
    Game.Strength[territory] = static_cast<std::int16_t>((territory * 5 + variant) % 17 + 1);
    Game.Owner[territory] = static_cast<std::uint8_t>((territory + variant) % PlayerCount + 1);
  }
  Game.NameSlots[0] = Generals[variant % 10];
  Game.NameSlots[1] = EmptyNameSlot;
  Game.NameSlots[2] = EmptyNameSlot;
  Game.TailValue = 1;
}

}  // namespace

int main() {
  if (Failure failed = OpenGameDirectory()) FailProgram(failed);
  for (GameNumber game : {1, 3, 200}) {
    FillSample(game);
    HeldGame held;
    if (Failure failed = SaveGame(game, IdsAsStarted(), held).Failed) FailProgram(failed);
  }
  EndProgram(NormalEnd);
}
