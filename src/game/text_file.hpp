#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "calendar/file_real.hpp"
#include "game/game_failure.hpp"
#include "host/files.hpp"
#include "runtime/short_string.hpp"

// The text channel of the game files: one value per line, CR LF line ends,
// bytes as they are. A game is read from its bytes as loaded whole, and
// written whole at the close. A failing operation leaves its failure in the channel,
// and each operation but a read answers it; once one has failed every read
// and write does nothing and reads give their empty result (0, 0.0, the
// empty name, the end mark). Callers check it after every field.

constexpr std::uint8_t EndMark = 26;
constexpr int TextFileNameCapacity = 79;

enum class ChannelMode : std::uint8_t { Closed, Reading, Writing };

// A game's channel over the game its caller holds (its own where none is
// given), taken with the ids it is made with where it is not in hand yet.
struct TextFile {
  explicit TextFile(const HeldIds& ids = {}) : Ids(ids) {}
  TextFile(const HeldIds& ids, HeldGame& held, GameUse use = GameUse::Loading) : Ids(ids), Use(use), Held(&held) {}
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  HeldIds Ids;
  GameUse Use = GameUse::Loading;  // what a reading takes the game for
  HeldGame Own;
  HeldGame* Held = &Own;
  char Name[TextFileNameCapacity + 1] = {};
  ChannelMode Mode = ChannelMode::Closed;
  const std::uint8_t* Bytes = nullptr;  // reading: the game as loaded, held by the host
  int Position = 0;
  int End = 0;
  std::uint8_t Written[MostGameFileBytes];  // writing: the new game, saved at the close
  int WrittenLength = 0;
  ReadingPlace Place;
  SaveOutcome Saved = SaveOutcome::Saved;  // how the close's save ended
  GameFailure Failed;            // its number and the host's cause; no place, no game
};

// How many lines the file holds, once reading has passed its end.
int LinesRead(const ReadingPlace& place);

// The channel's failure, if any, as the failure of the check at `where` on
// `game`'s file; one that brings its own place (a real too large) keeps it.
GameFailure CheckFile(const TextFile& file, int game, std::source_location where = std::source_location::current());

const GameFailure& OpenForReading(TextFile& file, std::string_view name);
// Reads `length` bytes held by the caller: no file is taken.
void OpenOverBytes(TextFile& file, const std::uint8_t* bytes, int length);
// The file is replaced only when it is closed with nothing failed; a save
// refused before it wrote leaves Saved at Refused.
const GameFailure& CreateForWriting(TextFile& file, std::string_view name);
const GameFailure& CloseFile(TextFile& file);

const GameFailure& WriteInteger(TextFile& file, std::int32_t value);
const GameFailure& WriteLetter(TextFile& file, char letter);
const GameFailure& WriteName(TextFile& file, const ShortString& name);
const GameFailure& WriteReal(TextFile& file, FileReal value);
const GameFailure& EndLine(TextFile& file);

std::int32_t ReadInteger(TextFile& file);
FileReal ReadReal(TextFile& file);
ShortString ReadName(TextFile& file, int maximum);
char ReadLetter(TextFile& file);
const GameFailure& SkipLine(TextFile& file);
bool AtEnd(TextFile& file);
