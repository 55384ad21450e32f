#include "game/load_trace.hpp"

#include <string_view>

#include "calendar/number_text.hpp"
#include "game/game_file.hpp"
#include "game/game_state.hpp"
#include "game/world_map.hpp"
#include "host/error_numbers.hpp"
#include "host/mend_commands.hpp"
#include "runtime/shown_bytes.hpp"

namespace {

// The layout, one field a line, as LoadGame reads it.
constexpr int StatusField = 1;
constexpr int TimeclockField = 2;
constexpr int FirstPlayerField = 3;
constexpr int FieldsPerPlayer = 3 + CountersPerPlayer;  // name, flag, last played, then the counters
constexpr int GameByteField = FirstPlayerField + PlayerCount * FieldsPerPlayer;
constexpr int FirstTerritoryField = GameByteField + 1;  // strength, then owner
constexpr int FirstSlotField = FirstTerritoryField + 2 * TerritoryCount;

ShortString Number(std::int32_t value) { return IntText(value); }

ShortString PlayerFieldName(int field) {
  int player = (field - FirstPlayerField) / FieldsPerPlayer + 1;
  int part = (field - FirstPlayerField) % FieldsPerPlayer;
  ShortString name = ShortString("player ") + Number(player).View() + "'s ";
  if (part == 0) return name + "name";
  if (part == 1) return name + "flag";
  if (part == 2) return name + "last-played moment";
  return name + "counter " + Number(part - 2).View();
}

ShortString TerritoryFieldName(int field) {
  int territory = (field - FirstTerritoryField) / 2 + 1;
  bool owner = (field - FirstTerritoryField) % 2 == 1;
  return ShortString(owner ? "the owner" : "the strength") + " of territory " + Number(territory).View() + " (" +
         TerritoryNames[territory - 1] + ")";
}

ShortString FieldName(int field) {
  if (field == StatusField) return ShortString("the status word");
  if (field == TimeclockField) return ShortString("the timeclock");
  if (field < GameByteField) return PlayerFieldName(field);
  if (field == GameByteField) return ShortString("the game byte");
  if (field < FirstSlotField) return TerritoryFieldName(field);
  if (field < FirstSlotField + NameSlotCount)
    return ShortString("name slot ") + Number(field - FirstSlotField + 1).View();
  return ShortString("the closing value");
}

void AppendShown(ShortString& text, char c) {
  char shown[4];
  int length = ShowByte(c, shown);
  for (int i = 0; i < length; ++i) text.Append(shown[i]);
}

// The token as found, quoted. Only a stored end mark (Ctrl-Z) leaves a
// number no token at all.
ShortString Found(const ReadingPlace& place) {
  if (place.TokenLength == 0) return ShortString("an end-of-file mark (Ctrl-Z)");
  ShortString found("\"");
  for (int i = 0; i < place.TokenLength; ++i) AppendShown(found, place.Token[i]);
  return found + (place.TokenCut ? "...\"" : "\"");
}

ShortString ValueWords(std::uint8_t number, const LoadFault& load) {
  const ReadingPlace& place = load.Reading;
  if (number == InvalidNumericFormat)
    return ShortString(load.WholeNumber ? " must be a whole number, not " : " must be a number, not ") +
           Found(place).View();
  if (number == FloatingPointOverflow)
    return ShortString(" is too large a number for the game: ") + Found(place).View();
  // A malformed number reads as 0 and may fail its range first.
  ShortString words(load.Malformed ? " must be a whole number from " : " must be from ");
  return words + Number(load.Low).View() + " to " + Number(load.High).View() + ", not " + Found(place).View();
}

ShortString EndWords(const LoadFault& load) {
  int lines = LinesRead(load.Reading);
  if (lines == 0) return ShortString("the file is empty");
  int due = load.FieldAtEnd != 0 ? load.FieldAtEnd : load.Field;
  return ShortString("the file ends after line ") + Number(lines).View() + ", before " + FieldName(due).View();
}

// The host's command with the game's name in each place it stands for.
ShortString LineEndsMendOf(std::string_view name) {
  constexpr std::string_view Placeholder = "GAME";
  std::string_view command = LineEndsMend();
  ShortString mend;
  for (std::size_t at; (at = command.find(Placeholder)) != std::string_view::npos;) {
    mend.Append(command.substr(0, at)).Append(name);
    command.remove_prefix(at + Placeholder.size());
  }
  return mend + command;
}

bool IsFaultOfTheContents(std::uint8_t number) {
  return number == InvalidNumericFormat || number == RangeCheckError || number == FloatingPointOverflow;
}


}  // namespace

void LoadTrace::NextField() { Advance(false, 0, 0); }

void LoadTrace::NextField(std::int32_t low, std::int32_t high) { Advance(true, low, high); }

void LoadTrace::Advance(bool wholeNumber, std::int32_t low, std::int32_t high) {
  if (file_.Place.PastEnd && fault_.FieldAtEnd == 0) fault_.FieldAtEnd = fault_.Field;
  ++fault_.Field;
  fault_.WholeNumber = wholeNumber;
  fault_.Low = low;
  fault_.High = high;
}

LoadFault LoadTrace::Fault(bool malformed) const {
  LoadFault fault = fault_;
  fault.Malformed = malformed;
  fault.Reading = file_.Place;
  return fault;
}

ShortString LoadFaultWords(const GameFailure& failure) {
  const LoadFault& load = failure.Load;
  if (load.Field == 0 || !IsFaultOfTheContents(failure.Number)) return {};
  const ReadingPlace& place = load.Reading;
  // Once the file has ended every value reads empty: the end is the fault, not the value.
  if (place.RunOnLine != 0)
    return ShortString("from line ") + Number(place.RunOnLine).View() +
           " on, the lines end in LF alone, not CR LF: put CR LF back with " +
           LineEndsMendOf(GameFileName(failure.Game).View()).View();
  if (place.LostReturnLine != 0)
    return ShortString("line ") + Number(place.LostReturnLine).View() +
           ": its end lost its CR (it ends in LF alone, not CR LF), so the lines after it would be misread: "
           "put CR LF back with " + LineEndsMendOf(GameFileName(failure.Game).View()).View();
  if (place.PastEnd) return EndWords(load);
  return ShortString("line ") + Number(place.TokenLine).View() + ": " + FieldName(load.Field).View() +
         ValueWords(failure.Number, load).View();
}
