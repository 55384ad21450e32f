#include "game/game_io.hpp"

#include <cstdint>
#include <source_location>

#include "game/game_file.hpp"
#include "game/game_state.hpp"
#include "game/load_trace.hpp"
#include "game/text_file.hpp"
#include "runtime/runtime.hpp"

namespace {

using Where = std::source_location;

constexpr std::int32_t TenThousand = 10000;
constexpr std::int32_t Thousand = 1000;
constexpr std::int32_t Hundred = 100;
// Files whose status word carries 1000 stored no tail value.
constexpr std::int16_t OldFileTailValue = 99;
constexpr std::int16_t DefaultTailValue = 1;

// Each field is read, range-tested, ended and checked in this order, so that
// a malformed owner line is a range error and any other malformed number a
// format error. A read that failed is no malformed line: it is reported as
// what it is, before the empty result could fail the range. The checks report
// the caller's line: each field its own.
std::int32_t ReadIntegerField(TextFile& file, std::int32_t low, std::int32_t high,
                              Where where = Where::current()) {
  NextField(low, high);
  std::int32_t value = ReadInteger(file);
  if (PendingFileError != InvalidNumericFormat) CheckFileError(where);
  RangeCheck(value, low, high, where);
  SkipLine(file);
  CheckFileError(where);
  return value;
}

std::int16_t ReadSignedField(TextFile& file, Where where = Where::current()) {
  return static_cast<std::int16_t>(ReadIntegerField(file, INT16_MIN, INT16_MAX, where));
}

FileReal ReadRealField(TextFile& file, Where where = Where::current()) {
  NextField();
  FileReal value = ReadReal(file);
  SkipLine(file);
  CheckFileError(where);
  return value;
}

ShortString ReadNameField(TextFile& file, Where where = Where::current()) {
  NextField();
  ShortString name = ReadName(file, NameLength);
  SkipLine(file);
  CheckFileError(where);
  return name;
}

bool ReadFlagField(TextFile& file, Where where = Where::current()) {
  NextField();
  char letter = ReadLetter(file);
  SkipLine(file);
  CheckFileError(where);
  return letter == 'T';
}

void WriteIntegerField(TextFile& file, std::int32_t value, Where where = Where::current()) {
  WriteInteger(file, value);
  EndLine(file);
  CheckFileError(where);
}

void WriteRealField(TextFile& file, FileReal value, Where where = Where::current()) {
  WriteReal(file, value);
  EndLine(file);
  CheckFileError(where);
}

void WriteNameField(TextFile& file, const ShortString& name, Where where = Where::current()) {
  WriteName(file, name);
  EndLine(file);
  CheckFileError(where);
}

void WriteFlagField(TextFile& file, bool flag, Where where = Where::current()) {
  WriteLetter(file, flag ? 'T' : 'F');
  EndLine(file);
  CheckFileError(where);
}

void DecodeStatusWord(std::int32_t status) {
  Game.TenThousandMarker = status >= TenThousand;
  if (Game.TenThousandMarker) status -= TenThousand;
  Game.TailValue = status >= Thousand ? OldFileTailValue : DefaultTailValue;
  if (status >= Thousand) status -= Thousand;
  Game.HundredMarker = status >= Hundred;
  if (Game.HundredMarker) status -= Hundred;
  Game.StatusBase = static_cast<std::uint16_t>(status);
}

std::uint16_t StatusWord() {
  return static_cast<std::uint16_t>(Game.StatusBase + (Game.HundredMarker ? Hundred : 0) +
                                    (Game.TenThousandMarker ? TenThousand : 0));
}

bool MoreData(TextFile& file, Where where = Where::current()) {
  bool more = !AtEnd(file);
  CheckFileError(where);
  return more;
}

}  // namespace

void LoadGame(GameNumber game) {
  ConcernGame(game);
  TextFile file;
  TracedLoad traced(file);
  OpenForReading(file, GameFileName(game).View());
  CheckFileError();
  DecodeStatusWord(ReadIntegerField(file, 0, UINT16_MAX));
  Game.Timeclock = ReadRealField(file);
  for (int player = 0; player < PlayerCount; ++player) {
    Game.PlayerName[player] = ReadNameField(file);
    Game.PlayerFlag[player] = ReadFlagField(file);
    Game.LastPlayed[player] = ReadRealField(file);
    for (std::int16_t& counter : Game.Counters[player]) counter = ReadSignedField(file);
  }
  Game.GameByte = static_cast<std::uint8_t>(ReadIntegerField(file, 0, UINT8_MAX));
  for (int territory = 0; territory < TerritoryCount; ++territory) {
    Game.Strength[territory] = ReadSignedField(file);
    Game.Owner[territory] = static_cast<std::uint8_t>(ReadIntegerField(file, 1, PlayerCount));
  }
  for (ShortString& slot : Game.NameSlots) slot = EmptyNameSlot;
  if (MoreData(file)) {
    for (ShortString& slot : Game.NameSlots) slot = ReadNameField(file);
  }
  if (MoreData(file)) Game.TailValue = ReadSignedField(file);
  CloseFile(file);
  CheckFileError();
}

bool SaveGame(GameNumber game) {
  ConcernGame(game);
  TextFile file;
  CreateForWriting(file, GameFileName(game).View());
  CheckFileError();
  WriteIntegerField(file, StatusWord());
  WriteRealField(file, Game.Timeclock);
  for (int player = 0; player < PlayerCount; ++player) {
    WriteNameField(file, Game.PlayerName[player]);
    WriteFlagField(file, Game.PlayerFlag[player]);
    WriteRealField(file, Game.LastPlayed[player]);
    for (std::int16_t counter : Game.Counters[player]) WriteIntegerField(file, counter);
  }
  WriteIntegerField(file, Game.GameByte);
  for (int territory = 0; territory < TerritoryCount; ++territory) {
    WriteIntegerField(file, Game.Strength[territory]);
    WriteIntegerField(file, Game.Owner[territory]);
  }
  for (const ShortString& slot : Game.NameSlots) WriteNameField(file, slot);
  WriteIntegerField(file, Game.TailValue);
  CloseFile(file);
  CheckFileError();
  return !file.GameChanged;
}
