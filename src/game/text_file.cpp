#include "game/text_file.hpp"

#include <cstring>

#include "calendar/number_text.hpp"
#include "calendar/real_text.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t Blank = 32;
constexpr int IntegerTokenLength = 32;
constexpr int RealTokenLength = 64;

// The channel's failures have no place of their own: the check that finds
// one gives it its place. The host's answer keeps its cause.
void Fail(TextFile& file, FileFailure cause) {
  if (cause != FileFailure::None) file.Failed = HostFailure(cause, {});
}

void Fail(TextFile& file, RuntimeError number) { file.Failed = FailureOf(number, {}); }

bool Failing(const TextFile& file) { return static_cast<bool>(file.Failed); }

// Whether an operation of the given kind may go ahead; fails a channel in
// the wrong mode.
bool Ready(TextFile& file, ChannelMode mode) {
  if (Failing(file)) return false;
  if (file.Mode == mode) return true;
  Fail(file, mode == ChannelMode::Reading ? FileNotOpenForInput : FileNotOpenForOutput);
  return false;
}

// The next byte, not consumed; the end mark once the file has no more.
std::uint8_t Peek(const TextFile& file) { return file.Position < file.End ? file.Bytes[file.Position] : EndMark; }

// Whether a lone LF ends a line of a file whose lines end in CR: any CR at all (looked for once).
bool AmongCarriageReturns(TextFile& file) {
  int& any = file.Place.AnyCarriageReturn;
  if (any < 0) any = std::memchr(file.Bytes, CarriageReturn, static_cast<size_t>(file.End)) != nullptr;
  return any > 0;
}

void Consume(TextFile& file) {
  std::uint8_t c = file.Bytes[file.Position++];
  ReadingPlace& place = file.Place;
  bool loneLineFeed = c == LineFeed && place.Previous != CarriageReturn;
  // One line that lost its CR among lines that have theirs (an editor's
  // work) runs into the next for the channel: noted, for the words.
  if (loneLineFeed && place.LostReturnLine == 0 && AmongCarriageReturns(file))
    place.LostReturnLine = place.Line;
  if (c == CarriageReturn || loneLineFeed) ++place.Line;
  place.Previous = c;
}

// The end mark came from the file's end, not from a stored 26.
bool AtFileEnd(const TextFile& file) { return file.Position == file.End && !Failing(file); }

// A read that found no value: the file may have ended before it.
void NoteIfPastEnd(TextFile& file) {
  if (AtFileEnd(file)) file.Place.PastEnd = true;
}

bool IsSeparator(std::uint8_t c) { return c <= Blank; }

void KeepToken(ReadingPlace& place, std::uint8_t c) {
  if (place.TokenLength < TokenShown) {
    place.Token[place.TokenLength++] = static_cast<char>(c);
  } else {
    place.TokenCut = true;
  }
}

// Skips separators up to the end mark, then takes the run of bytes above 32;
// bytes past `capacity` are consumed and dropped.
std::string_view ReadToken(TextFile& file, char* token, int capacity) {
  std::uint8_t c = Peek(file);
  for (; IsSeparator(c) && c != EndMark; c = Peek(file)) Consume(file);
  file.Place.TokenLine = file.Place.Line;
  file.Place.TokenLength = 0;
  file.Place.TokenCut = false;
  int length = 0;
  for (; !IsSeparator(c); c = Peek(file)) {
    if (length < capacity) token[length++] = static_cast<char>(c);
    KeepToken(file.Place, c);
    Consume(file);
  }
  if (length == 0) NoteIfPastEnd(file);
  return {token, static_cast<size_t>(length)};
}

// No game outgrows what any load takes; one that would is never saved.
const GameFailure& Put(TextFile& file, std::string_view bytes) {
  if (!Ready(file, ChannelMode::Writing)) return file.Failed;
  if (bytes.size() > static_cast<size_t>(MostGameFileBytes - file.WrittenLength)) {
    file.Failed = FailureOf(RangeCheckError, {});
    file.Failed.Cause = FileFailure::LargerThanAnyGame;
    return file.Failed;
  }
  std::memcpy(file.Written + file.WrittenLength, bytes.data(), bytes.size());
  file.WrittenLength += static_cast<int>(bytes.size());
  return file.Failed;
}

// The new game in place of the old, or the reason it is not.
void Save(TextFile& file) {
  HeldGame& game = *file.Held;
  if (!game.InHand()) {
    FileFailure refused = Files().TakeGame(file.Name, file.Ids, GameUse::Saving, game);
    if (refused != FileFailure::None) {
      file.Saved = SaveOutcome::Refused;
      Fail(file, refused);
      return;
    }
  }
  SavedGame saved = Files().ReplaceGame(game, file.Written, file.WrittenLength);
  file.Saved = saved.Outcome;
  Fail(file, saved.Cause);
}

// The channel afresh, on `bytes` for a reading.
void Start(TextFile& file, std::string_view name, ChannelMode mode, const std::uint8_t* bytes, int length) {
  if (file.Mode != ChannelMode::Closed) (void)CloseFile(file);
  size_t nameLength = name.size() < TextFileNameCapacity ? name.size() : TextFileNameCapacity;
  if (nameLength > 0) std::memcpy(file.Name, name.data(), nameLength);
  file.Name[nameLength] = '\0';
  file.Position = 0;
  file.Bytes = bytes;
  file.End = length;
  file.WrittenLength = 0;
  file.Place = {};
  file.Saved = SaveOutcome::Saved;
  file.Mode = mode;
}

const GameFailure& Open(TextFile& file, std::string_view name, ChannelMode mode) {
  Start(file, name, ChannelMode::Closed, nullptr, 0);
  // A channel without a caller's game takes its own afresh at each open.
  if (file.Held == &file.Own) file.Own.LetGo();
  if (mode == ChannelMode::Reading) {
    HeldGame& game = *file.Held;
    FileFailure cause = FileFailure::None;
    if (!game.InHand()) cause = Files().TakeGame(file.Name, file.Ids, file.Use, game);
    Fail(file, cause);
    if (cause != FileFailure::None) return file.Failed;
    file.Bytes = game.Bytes();
    file.End = game.Length();
  }
  file.Mode = mode;
  return file.Failed;
}

}  // namespace

int LinesRead(const ReadingPlace& place) {
  bool endedALine = place.Previous == CarriageReturn || place.Previous == LineFeed;
  return endedALine ? place.Line - 1 : place.Line;
}

GameFailure CheckFile(const TextFile& file, int game, std::source_location where) {
  if (!Failing(file)) return {};
  // A break during a wait for the file (its lock, its rewriting) ended the
  // wait: the failure is the break's.
  GameFailure failure = file.Failed;
  failure.ByBreak = BreakPending();
  failure.Game = game;
  if (failure.Place.line() == 0) failure.Place = where;
  return failure;
}

const GameFailure& OpenForReading(TextFile& file, std::string_view name) { return Open(file, name, ChannelMode::Reading); }

void OpenOverBytes(TextFile& file, const std::uint8_t* bytes, int length) {
  Start(file, {}, ChannelMode::Reading, bytes, length);
}

const GameFailure& CreateForWriting(TextFile& file, std::string_view name) {
  return Open(file, name, ChannelMode::Writing);
}

const GameFailure& CloseFile(TextFile& file) {
  if (file.Mode == ChannelMode::Closed) {
    Fail(file, FileNotOpen);
    return file.Failed;
  }
  // Half-written contents never replace a game.
  if (file.Mode == ChannelMode::Writing && !Failing(file)) Save(file);
  file.Mode = ChannelMode::Closed;
  file.Bytes = nullptr;
  return file.Failed;
}

const GameFailure& WriteInteger(TextFile& file, std::int32_t value) { return Put(file, IntText(value).View()); }

const GameFailure& WriteLetter(TextFile& file, char letter) { return Put(file, {&letter, 1}); }

const GameFailure& WriteName(TextFile& file, const ShortString& name) { return Put(file, name.View()); }

const GameFailure& WriteReal(TextFile& file, FileReal value) { return Put(file, RealText(value).View()); }

const GameFailure& EndLine(TextFile& file) { return Put(file, "\r\n"); }

std::int32_t ReadInteger(TextFile& file) {
  if (!Ready(file, ChannelMode::Reading)) return 0;
  char bytes[IntegerTokenLength];
  std::string_view token = ReadToken(file, bytes, IntegerTokenLength);
  if (token.empty() || Failing(file)) return 0;
  IntegerConversion number = TextToInteger(token);
  if (number.ErrorPosition == 0) return number.Value;
  Fail(file, InvalidNumericFormat);
  return 0;
}

FileReal ReadReal(TextFile& file) {
  if (!Ready(file, ChannelMode::Reading)) return {};
  char bytes[RealTokenLength];
  std::string_view token = ReadToken(file, bytes, RealTokenLength);
  if (token.empty() || Failing(file)) return {};
  TokenReal real = TokenToReal(token);
  if (real.Value) return *real.Value;
  file.Failed = real.Failed ? real.Failed : FailureOf(InvalidNumericFormat);
  return {};
}

ShortString ReadName(TextFile& file, int maximum) {
  ShortString name;
  if (!Ready(file, ChannelMode::Reading)) return name;
  for (std::uint8_t c = Peek(file); name.Length() < maximum && c != CarriageReturn && c != EndMark;
       c = Peek(file)) {
    name.Append(static_cast<char>(c));
    Consume(file);
  }
  if (name.Empty()) NoteIfPastEnd(file);
  return Failing(file) ? ShortString() : name;
}

char ReadLetter(TextFile& file) {
  if (!Ready(file, ChannelMode::Reading)) return static_cast<char>(EndMark);
  // A stored 26 is a letter like any other; only the file's end gives none.
  Peek(file);
  if (file.Position == file.End) {
    NoteIfPastEnd(file);
    return static_cast<char>(EndMark);
  }
  char letter = static_cast<char>(file.Bytes[file.Position]);
  Consume(file);
  return letter;
}

const GameFailure& SkipLine(TextFile& file) {
  if (!Ready(file, ChannelMode::Reading)) return file.Failed;
  int from = file.Place.Line;
  std::uint8_t c = Peek(file);
  for (; c != CarriageReturn && c != EndMark; c = Peek(file)) Consume(file);
  // Lines that end in LF alone never end for the channel: the rest of the file is this one line.
  if (c != CarriageReturn && AtFileEnd(file) && file.Place.Line > from) file.Place.RunOnLine = from;
  if (c == CarriageReturn) {
    Consume(file);
    if (Peek(file) == LineFeed) Consume(file);
  }
  return file.Failed;
}

bool AtEnd(TextFile& file) {
  if (!Ready(file, ChannelMode::Reading)) return false;
  return Peek(file) == EndMark && !Failing(file);
}
