#pragma once

#include <string_view>

#include "door/ansi.hpp"
#include "door/console.hpp"

// What must hold between two characters given to the interpreter, whatever
// they were; nullptr when it holds, else what broke. Header only, so that the
// fuzz target shares it.
inline const char* BrokenAnsiInvariant() {
  const std::string_view pending = Ansi.Pending.View();
  if (pending.size() > 1 && pending.substr(0, 2) != "\x1b[") return "Pending starts with ESC [";
  if (pending.size() == 1 && pending[0] != '\x1b') return "Pending is ESC";
  if (pending.size() > 50) return "Pending holds at most 48 parameter characters";
  if (pending.size() > 2 && pending.find_first_not_of("0123456789;", 2) != std::string_view::npos) {
    return "Pending holds parameter characters only";
  }
  if ((Ansi.SavedRow == -1) != (Ansi.SavedColumn == -1)) return "SavedRow and SavedColumn agree";
  if (Ansi.SavedRow != -1 && (Ansi.SavedRow < 1 || Ansi.SavedColumn < 1)) {
    return "the saved cursor is a position";
  }
  if (Ansi.Foreground < 0 || Ansi.Foreground > 31) return "Foreground is 0 to 31";
  if (Ansi.Background < 0 || Ansi.Background > 31) return "Background is 0 to 31";
  const int column = ConsoleCursorColumn();
  const int row = ConsoleCursorRow();
  if (column < 1 || column > ConsoleScreenColumns() || row < 1 || row > ConsoleScreenRows()) {
    return "the cursor is on the screen";
  }
  return nullptr;
}
