#include "host/windows/replacements.hpp"

#include <cstring>
#include <cwchar>

#include "host/dead_replacements.hpp"
#include "host/windows/directory_entries.hpp"
#include "host/windows/file_calls.hpp"
#include "host/windows/name_lookup.hpp"

namespace {

constexpr size_t MarkLength = ReplacementMarkLength;
constexpr size_t SuffixLength = ReplacementSuffixLength;
constexpr int NameAttempts = 100;
// Written, given the game's access list and attributes, renamed, removed;
// not given its owner: that needs a right a file's creator seldom has.
constexpr ACCESS_MASK ReplacementAccess =
    FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL | WRITE_DAC | DELETE;

// Six characters that differ between processes and between calls.
void Suffix(wchar_t* suffix) {
  static unsigned seed = [] {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ static_cast<unsigned>(now.QuadPart);
  }();
  static unsigned sequence = 0;
  unsigned mix = (seed ^ ++sequence * 40503u) * 2246822519u;
  mix ^= mix >> 15;
  for (size_t i = 0; i < SuffixLength; ++i, mix >>= 5) suffix[i] = static_cast<wchar_t>(ReplacementAlphabet[mix & 31]);
}

bool Name(const wchar_t* leaf, wchar_t (&name)[HostNameCapacity + 1]) {
  size_t length = std::wcslen(leaf);
  if (1 + length + MarkLength + SuffixLength > HostNameCapacity) return false;
  name[0] = L'.';
  std::wmemcpy(name + 1, leaf, length);
  for (size_t i = 0; i < MarkLength; ++i) name[1 + length + i] = static_cast<wchar_t>(ReplacementMark[i]);
  Suffix(name + 1 + length + MarkLength);
  name[1 + length + MarkLength + SuffixLength] = L'\0';
  return true;
}

LeftFile Seen(const BY_HANDLE_FILE_INFORMATION& information) {
  bool regular = (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
  return {regular, information.nNumberOfLinks, true};
}

// Whether the game a replacement was made for is there.
bool GameIsThere(HANDLE directory, const char* name) {
  char game[HostNameCapacity + 1];
  wchar_t wide[HostNameCapacity + 1];
  GameNameOf(name, game);
  HANDLE file;
  constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (!WideName(game, wide) ||
      FileCalls.OpenAt(directory, wide, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN, 0, &file) != 0)
    return false;
  FileCalls.Close(file);
  return true;
}

// A replacement that can be had for removing, shared with no one, belongs
// to no live run. Who may remove it is its access list's: every file is a
// saver's here.
void RemoveIfDead(HANDLE directory, const char* name) {
  wchar_t wide[HostNameCapacity + 1];
  HANDLE file;
  if (!WideName(name, wide) || FileCalls.OpenAt(directory, wide, DELETE | FILE_READ_ATTRIBUTES, 0, FILE_OPEN,
                                                FILE_NON_DIRECTORY_FILE, &file) != 0)
    return;
  BY_HANDLE_FILE_INFORMATION information;
  if (FileCalls.Information(file, &information) == 0 && MayBeRemoved(Seen(information))) FileCalls.Delete(file);
  FileCalls.Close(file);
}

}  // namespace

DWORD CreateReplacement(HANDLE directory, const wchar_t* leaf, HANDLE& file, char (&name)[HostNameCapacity + 1]) {
  wchar_t wideName[HostNameCapacity + 1];
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    if (!Name(leaf, wideName) || !NarrowName(wideName, std::wcslen(wideName), name))
      return ERROR_FILENAME_EXCED_RANGE;
    DWORD error =
        FileCalls.OpenAt(directory, wideName, ReplacementAccess, 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, &file);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

void RemoveDeadReplacements(HANDLE directory) {
  ForEachEntry(
      directory,
      [](const char* name, void* context) {
        HANDLE listed = static_cast<HANDLE>(context);
        if (IsReplacementName(name) && GameIsThere(listed, name)) RemoveIfDead(listed, name);
      },
      directory);
}
