#pragma once

#include "runtime/short_string.hpp"

// A game number, 1 to 255, selects the file WARnn.DAT in the game directory.
using GameNumber = int;
constexpr GameNumber FirstGame = 1;
constexpr GameNumber LastGame = 255;

ShortString GameFileName(GameNumber game);

// The game that a later failure concerns, until another is named; 0: none,
// where a failure's words name the program instead.
void ConcernGame(GameNumber game);
GameNumber ConcernedGame();

// Opens the current directory as the game directory, once for the run;
// every game is looked up in it.
void OpenGameDirectory();

// Whether the game's file is there. A file that is not there leaves no error
// behind; any other failure to open it ends the program with its number.
bool GameFileExists(GameNumber game);

// What a save of the loaded game would judge before it writes a byte; a
// game it would refuse ends the program as the save would. The game is let
// go either way, and nothing is written.
void JudgeSave(GameNumber game);

// A name in the game directory that is a game's file name but for the case
// of its letters ("war05.dat"): no game when there is none. Game 0 asks for
// any game's, the lowest.
struct CaseVariant {
  GameNumber Game = 0;
  ShortString Name;
};
CaseVariant NameInOtherCase(GameNumber game);
