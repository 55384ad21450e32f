#include "game/game_state.hpp"

GameState Game;
