#include "game/game_file.hpp"

#include "calendar/number_text.hpp"
#include "host/files.hpp"
#include "runtime/runtime.hpp"

ShortString GameFileName(GameNumber game) {
  ShortString number = IntText(game);
  if (number.Length() == 1) number = ShortString("0") + number.View();
  return ShortString("WAR") + number.View() + ".DAT";
}

bool GameFileExists(GameNumber game) {
  ShortString name = GameFileName(game) + '\0';
  HostFile file;
  if (Files().OpenForReading(name.View().data(), file) != 0) return false;
  if (FileError error = Files().Close(file); error != 0) FailProgram(static_cast<std::uint8_t>(error));
  return true;
}
