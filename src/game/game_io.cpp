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

// Reads a game's fields in turn and keeps the first failure, with the place
// of the field's check in ParseGame: each field reports its own line. Once
// one has failed every field reads empty and nothing more is read.
class GameReader {
 public:
  GameReader(GameNumber game, std::span<const std::uint8_t> bytes) : game_(game) {
    OpenOverBytes(file_, bytes.data(), static_cast<int>(bytes.size()));
  }
  void Open(Where where = Where::current());
  std::int32_t Integer(std::int32_t low, std::int32_t high, Where where = Where::current());
  std::int16_t Signed(Where where = Where::current());
  FileReal Real(Where where = Where::current());
  ShortString Name(Where where = Where::current());
  bool Flag(Where where = Where::current());
  bool More(Where where = Where::current());
  GameFailure Close(Where where = Where::current());

 private:
  bool Check(Where where);
  void Fail(const GameFailure& failure, bool malformed);

  GameNumber game_;
  TextFile file_;
  LoadTrace trace_{file_};
  GameFailure failed_;
};

// Writes a game's fields in turn and keeps the first failure, with the place of the field's
// check in SaveGame (a save refused before it wrote: the creation's); then writes no more.
class GameWriter {
 public:
  GameWriter(GameNumber game, TextFile& file) : game_(game), file_(file) {}
  void Create(Where where = Where::current()) {
    CreateForWriting(file_, GameFileName(game_).View());
    failed_ = CheckFile(file_, game_, created_ = where);
  }

  void Integer(std::int32_t value, Where where = Where::current()) {
    WriteInteger(file_, value);
    EndField(where);
  }

  void Real(FileReal value, Where where = Where::current()) {
    WriteReal(file_, value);
    EndField(where);
  }

  void Name(const ShortString& name, Where where = Where::current()) {
    WriteName(file_, name);
    EndField(where);
  }

  void Flag(bool flag, Where where = Where::current()) {
    WriteLetter(file_, flag ? 'T' : 'F');
    EndField(where);
  }

  SaveResult Close(Where where = Where::current()) {
    if (failed_) return {false, failed_};
    CloseFile(file_);
    failed_ = CheckFile(file_, game_, file_.Saved == SaveOutcome::Refused ? created_ : where);
    return {file_.Saved == SaveOutcome::ChangedMeanwhile, failed_};
  }

 private:
  void EndField(Where where) {
    EndLine(file_);
    if (!failed_) failed_ = CheckFile(file_, game_, where);
  }

  GameNumber game_;
  TextFile& file_;
  GameFailure failed_;
  Where created_;
};

void DecodeStatusWord(std::int32_t status, GameState& record) {
  record.TenThousandMarker = status >= TenThousand;
  if (record.TenThousandMarker) status -= TenThousand;
  record.TailValue = status >= Thousand ? OldFileTailValue : DefaultTailValue;
  if (status >= Thousand) status -= Thousand;
  record.HundredMarker = status >= Hundred;
  if (record.HundredMarker) status -= Hundred;
  record.StatusBase = static_cast<std::uint16_t>(status);
}

// The fields in the current layout, each ended and checked in turn.
void PrintFields(GameWriter& file, const GameState& record);

}  // namespace

GameFailure ParseGame(GameNumber game, std::span<const std::uint8_t> bytes, GameState& record) {
  GameReader file(game, bytes);
  // Each field is read, range-tested, ended and checked in this order, so
  // that a malformed owner line is a range error and any other malformed
  // number a format error.
  file.Open();
  DecodeStatusWord(file.Integer(0, UINT16_MAX), record);
  record.Timeclock = file.Real();
  for (int player = 0; player < PlayerCount; ++player) {
    record.PlayerName[player] = file.Name();
    record.PlayerFlag[player] = file.Flag();
    record.LastPlayed[player] = file.Real();
    for (std::int16_t& counter : record.Counters[player]) counter = file.Signed();
  }
  record.GameByte = static_cast<std::uint8_t>(file.Integer(0, UINT8_MAX));
  for (int territory = 0; territory < TerritoryCount; ++territory) {
    record.Strength[territory] = file.Signed();
    record.Owner[territory] = static_cast<std::uint8_t>(file.Integer(1, PlayerCount));
  }
  for (ShortString& slot : record.NameSlots) slot = EmptyNameSlot;
  if (file.More()) {
    for (ShortString& slot : record.NameSlots) slot = file.Name();
  }
  if (file.More()) record.TailValue = file.Signed();
  // A game that failed stays in its holder's hand, never saved.
  return file.Close();
}

SaveResult SaveGame(GameNumber game, const HeldIds& ids, HeldGame& held, const GameState& record) {
  TextFile channel(ids, held);
  GameWriter file(game, channel);
  // A failed field ends the writing, and the game is left as it was.
  file.Create();
  PrintFields(file, record);
  // The new game replaces the old only here, when nothing failed.
  return file.Close();
}

GameFailure LoadGame(GameNumber game, const HeldIds& ids, HeldGame& held, GameState& record) {
  TextFile file(ids, held);
  OpenForReading(file, GameFileName(game).View());
  if (GameFailure failed = CheckFile(file, game)) return failed;
  return ParseGame(game, {held.Bytes(), static_cast<size_t>(held.Length())}, record);
}

GameFailure PrintGame(GameNumber game, const GameState& record, TextFile& channel) {
  GameWriter file(game, channel);
  PrintFields(file, record);
  return CheckFile(channel, game);
}

namespace {

std::uint16_t StatusWord(const GameState& record) {
  return static_cast<std::uint16_t>(record.StatusBase + (record.HundredMarker ? Hundred : 0) +
                                    (record.TenThousandMarker ? TenThousand : 0));
}

void PrintFields(GameWriter& file, const GameState& record) {
  file.Integer(StatusWord(record));
  file.Real(record.Timeclock);
  for (int player = 0; player < PlayerCount; ++player) {
    file.Name(record.PlayerName[player]);
    file.Flag(record.PlayerFlag[player]);
    file.Real(record.LastPlayed[player]);
    for (std::int16_t counter : record.Counters[player]) file.Integer(counter);
  }
  file.Integer(record.GameByte);
  for (int territory = 0; territory < TerritoryCount; ++territory) {
    file.Integer(record.Strength[territory]);
    file.Integer(record.Owner[territory]);
  }
  for (const ShortString& slot : record.NameSlots) file.Name(slot);
  file.Integer(record.TailValue);
}

void GameReader::Open(Where where) {
  Check(where);
}

// A read that failed is no malformed line: it is reported as what it is,
// before the empty result could fail the range.
std::int32_t GameReader::Integer(std::int32_t low, std::int32_t high, Where where) {
  if (failed_) return 0;
  trace_.NextField(low, high);
  std::int32_t value = ReadInteger(file_);
  bool malformed = file_.Failed.Number == InvalidNumericFormat;
  if (!malformed && Check(where)) return 0;
  if (GameFailure outside = RangeCheck(value, low, high, where)) {
    Fail(outside, malformed);
    return 0;
  }
  SkipLine(file_);
  return Check(where) ? 0 : value;
}

std::int16_t GameReader::Signed(Where where) {
  return static_cast<std::int16_t>(Integer(INT16_MIN, INT16_MAX, where));
}

FileReal GameReader::Real(Where where) {
  if (failed_) return {};
  trace_.NextField();
  FileReal value = ReadReal(file_);
  SkipLine(file_);
  return Check(where) ? FileReal{} : value;
}

ShortString GameReader::Name(Where where) {
  if (failed_) return {};
  trace_.NextField();
  ShortString name = ReadName(file_, NameLength);
  SkipLine(file_);
  return Check(where) ? ShortString() : name;
}

bool GameReader::Flag(Where where) {
  if (failed_) return false;
  trace_.NextField();
  char letter = ReadLetter(file_);
  SkipLine(file_);
  return !Check(where) && letter == 'T';
}

bool GameReader::More(Where where) {
  if (failed_) return false;
  bool more = !AtEnd(file_);
  return !Check(where) && more;
}

GameFailure GameReader::Close(Where where) {
  if (failed_) return failed_;
  // Every field after a line that lost its CR was read from the wrong line,
  // however well it read: such a game is never saved.
  if (file_.Place.LostReturnLine != 0) {
    Fail(FailureOf(InvalidNumericFormat, where), false);
    return failed_;
  }
  CloseFile(file_);
  Check(where);
  return failed_;
}

// Whether the load has failed: the channel's failure, if any, is its first.
bool GameReader::Check(Where where) {
  if (!failed_) Fail(CheckFile(file_, game_, where), false);
  return static_cast<bool>(failed_);
}

void GameReader::Fail(const GameFailure& failure, bool malformed) {
  if (!failure) return;
  failed_ = failure;
  failed_.Game = game_;
  failed_.Load = trace_.Fault(malformed);
}

}  // namespace
