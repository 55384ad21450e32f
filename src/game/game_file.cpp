#include "game/game_file.hpp"

#include "calendar/number_text.hpp"
#include "game/text_file.hpp"
#include "host/files.hpp"
#include "runtime/runtime.hpp"

namespace {

ShortString UpperCase(std::string_view name) {
  ShortString upper;
  for (char c : name) upper.Append(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return upper;
}

// The game whose file `name` names, were case not to count; 0 for none.
GameNumber GameNamedIgnoringCase(std::string_view name) {
  ShortString upper = UpperCase(name);
  std::string_view text = upper.View();
  if (!text.starts_with("WAR") || !text.ends_with(".DAT")) return 0;
  IntegerConversion number = TextToInteger(text.substr(3, text.size() - 7));
  bool isGame = number.ErrorPosition == 0 && number.Value >= FirstGame && number.Value <= LastGame;
  return isGame && GameFileName(number.Value) == text ? number.Value : 0;
}

struct CaseSearch {
  GameNumber Wanted;
  CaseVariant Found;
};

void Consider(const char* name, void* context) {
  CaseSearch& search = *static_cast<CaseSearch*>(context);
  GameNumber game = GameNamedIgnoringCase(name);
  if (game == 0 || GameFileName(game) == name) return;
  if (search.Wanted != 0 && game != search.Wanted) return;
  if (search.Found.Game != 0 && search.Found.Game < game) return;
  search.Found = {game, ShortString(name)};
}

}  // namespace

ShortString GameFileName(GameNumber game) {
  ShortString number = IntText(game);
  if (number.Length() == 1) number = ShortString("0") + number.View();
  return ShortString("WAR") + number.View() + ".DAT";
}

GameFailure OpenGameDirectory() { return HostFailure(Files().OpenGameDirectory()); }

Presence GameFileExists(GameNumber game, const HeldIds& ids, HeldGame& held, GameUse use) {
  TextFile file(ids, held, use);
  if (OpenForReading(file, GameFileName(game).View()).Number == FileNotFound) return {};
  if (GameFailure failed = CheckFile(file, game)) return {false, failed};
  CloseFile(file);
  GameFailure closed = CheckFile(file, game);
  return {!closed, closed};
}

CaseVariant NameInOtherCase(GameNumber game) {
  CaseSearch search{game, {}};
  Files().ListGameDirectory(Consider, &search);
  return search.Found;
}

GameFailure SaveJudged(GameNumber game, const HeldGame& held) {
  return FailureWithCause(held.SaveJudged(), game);
}

GameFailure SyncGameDirectory() {
  GameFailure unsynced = HostFailure(Files().SyncDirectories());
  unsynced.AtTheEnd = true;
  return unsynced;
}
