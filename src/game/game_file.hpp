#pragma once

#include "game/game_failure.hpp"
#include "host/files.hpp"
#include "runtime/short_string.hpp"

// A game number, 1 to 255, selects the file WARnn.DAT in the game directory.
using GameNumber = int;
constexpr GameNumber FirstGame = 1;
constexpr GameNumber LastGame = 255;

ShortString GameFileName(GameNumber game);

// Opens the current directory as the game directory, once for the run;
// every game is looked up in it.
GameFailure OpenGameDirectory();
// Makes every rename of the run survive a power cut; the run's end asks it
// before anything else, so that its failure is told like any other.
GameFailure SyncGameDirectory();

// Whether the game's file is there, taken in hand as `held`, read whole. A
// file that is not there is no failure; any other failure to open or close
// it is, and tells nothing of whether it is there. It is looked for with
// the ids it is handled with. Taken to be checked, it is judged as a save
// would judge it.
struct Presence {
  bool Present = false;  // false too where its open or close failed
  GameFailure Failed;
};
Presence GameFileExists(GameNumber game, const HeldIds& ids, HeldGame& held, GameUse use = GameUse::Loading);

// What a save of a game taken to be checked would judge before it writes a
// byte: a game it would refuse fails as the save would.
GameFailure SaveJudged(GameNumber game, const HeldGame& held);

// A name in the game directory that is a game's file name but for the case
// of its letters ("war05.dat"): no game when there is none. Game 0 asks for
// any game's, the lowest.
struct CaseVariant {
  GameNumber Game = 0;
  ShortString Name;
};
CaseVariant NameInOtherCase(GameNumber game);
