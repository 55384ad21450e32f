#include "game/game_file.hpp"

#include "calendar/number_text.hpp"
#include "game/failure_words.hpp"
#include "game/text_file.hpp"
#include "host/files.hpp"
#include "runtime/runtime.hpp"

ShortString GameFileName(GameNumber game) {
  ShortString number = IntText(game);
  if (number.Length() == 1) number = ShortString("0") + number.View();
  return ShortString("WAR") + number.View() + ".DAT";
}

void OpenGameDirectory() {
  if (FileError error = Files().OpenGameDirectory(); error != 0) FailProgram(static_cast<std::uint8_t>(error));
}

bool GameFileExists(GameNumber game) {
  ConcernGame(game);
  TextFile file;
  OpenForReading(file, GameFileName(game).View());
  if (PendingFileError == FileNotFound) {
    TakeFileError();
    return false;
  }
  CheckFileError();
  CloseFile(file);
  CheckFileError();
  return true;
}
