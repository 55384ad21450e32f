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

GameState Sample(int variant) {
  GameState game{};
  for (int player = 0; player < PlayerCount; ++player) {
    game.PlayerName[player] = Generals[(player + variant) % 10];
    game.PlayerFlag[player] = (player + variant) % 3 != 0;
    game.LastPlayed[player] = HoursAgo(player * 29 + variant % 4 * 7);
    game.Counters[player][0] = static_cast<std::int16_t>(3 + player);
    game.Counters[player][1] = static_cast<std::int16_t>(player * 25 - variant);
    game.Counters[player][2] = static_cast<std::int16_t>(variant * 100 + player);
  }
  game.GameByte = static_cast<std::uint8_t>(variant * 7);
  game.StatusBase = static_cast<std::uint16_t>(variant % 50);
  game.HundredMarker = variant % 2 == 1;
  // The start of today: no later reading of the clock lies before it, not
  // even one after midnight, where from 2000 on the game's clock starts again.
  game.Timeclock = NarrowToFileReal(Extended::FromInteger(DayCountOf(TodayText().View())));
  for (int territory = 0; territory < TerritoryCount; ++territory) {
    game.Strength[territory] = static_cast<std::int16_t>((territory * 5 + variant) % 17 + 1);
    game.Owner[territory] = static_cast<std::uint8_t>((territory + variant) % PlayerCount + 1);
  }
  game.NameSlots[0] = Generals[variant % 10];
  game.NameSlots[1] = EmptyNameSlot;
  game.NameSlots[2] = EmptyNameSlot;
  game.TailValue = 1;
  return game;
}

}  // namespace

int main() {
  if (Failure failed = OpenGameDirectory()) FailProgram(failed);
  for (GameNumber game : {1, 3, 200}) {
    HeldGame held;
    if (Failure failed = SaveGame(game, IdsAsStarted(), held, Sample(game)).Failed) FailProgram(failed);
  }
  EndProgram(NormalEnd);
}
