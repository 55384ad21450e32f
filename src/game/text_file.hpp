#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

#include "calendar/file_real.hpp"
#include "host/files.hpp"
#include "runtime/short_string.hpp"

// The text channel of the game files: one value per line, CR LF line ends,
// bytes as they are. A failing operation leaves its code in
// PendingFileError; while one is pending every read and write does nothing
// and reads give their empty result (0, 0.0, the empty name, the end mark).
// Callers check it after every field.

constexpr std::uint8_t EndMark = 26;
constexpr int TextFileBufferSize = 128;
constexpr int TextFileNameCapacity = 79;
constexpr int TokenShown = 20;

enum class ChannelMode : std::uint8_t { Closed, Reading, Writing };

// Where reading stands in the file's own lines, for telling a sysop where a
// fault lies: a CR, and an LF not after a CR, each end a line, as an editor
// counts them.
struct ReadingPlace {
  int Line = 1;                  // the line of the next byte
  std::uint8_t Previous = '\n';  // the byte last consumed; a line end before the first
  int TokenLine = 0;             // where the last number's token began
  char Token[TokenShown] = {};   // its first bytes
  int TokenLength = 0;
  bool TokenCut = false;         // it had more
  bool PastEnd = false;          // a read wanted a value after the file's last byte
  int RunOnLine = 0;             // a line skipped on to the file's end through LF line ends; 0: none
};

struct TextFile {
  char Name[TextFileNameCapacity + 1] = {};
  ChannelMode Mode = ChannelMode::Closed;
  HostFile Handle;
  std::uint8_t Buffer[TextFileBufferSize] = {};
  int Position = 0;
  int End = 0;
  ReadingPlace Place;
  bool GameChanged = false;  // closed unsaved: the game changed on the disk since its load
};

// How many lines the file holds, once reading has passed its end.
int LinesRead(const ReadingPlace& place);

extern std::uint16_t PendingFileError;

std::uint16_t TakeFileError();
void CheckFileError(std::source_location where = std::source_location::current());

void OpenForReading(TextFile& file, std::string_view name);
// The file is replaced only when it is closed without a pending error.
void CreateForWriting(TextFile& file, std::string_view name);
void CloseFile(TextFile& file);

void WriteInteger(TextFile& file, std::int32_t value);
void WriteLetter(TextFile& file, char letter);
void WriteName(TextFile& file, const ShortString& name);
void WriteReal(TextFile& file, FileReal value);
void EndLine(TextFile& file);

std::int32_t ReadInteger(TextFile& file);
FileReal ReadReal(TextFile& file);
ShortString ReadName(TextFile& file, int maximum);
char ReadLetter(TextFile& file);
void SkipLine(TextFile& file);
bool AtEnd(TextFile& file);
