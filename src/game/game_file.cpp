#include "game/game_file.hpp"

#include "calendar/number_text.hpp"
#include "game/text_file.hpp"

ShortString GameFileName(GameNumber game) {
  ShortString number = IntText(game);
  if (number.Length() == 1) number = ShortString("0") + number.View();
  return ShortString("WAR") + number.View() + ".DAT";
}

bool GameFileExists(GameNumber game) {
  TextFile file;
  OpenForReading(file, GameFileName(game).View());
  if (TakeFileError() != 0) return false;
  CloseFile(file);
  CheckFileError();
  return true;
}
