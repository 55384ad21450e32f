#include <windows.h>
#include <winternl.h>

#include <string>

#include "host/night.hpp"
#include "host/windows/night_calls.hpp"
#include "host/windows/night_names.hpp"
#include "host/windows/os_errors.hpp"

namespace {

// Read too, which a lock of its bytes needs.
constexpr ACCESS_MASK Appending = FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Other nights append to it too, each in its turn under the lock; while it
// is held no one may remove or rename it.
constexpr ULONG LogShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(NightHandle handle) { return reinterpret_cast<HANDLE>(handle); }

Log Failed(DWORD error) {
  Log log;
  log.Stop = LogStop::CannotOpen;
  log.Error = static_cast<int>(error);
  return log;
}

// Judged by what was opened, not by its name: a link or junction is opened
// as itself, never followed.
Log Judged(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information) {
  Log log;
  log.File = reinterpret_cast<NightHandle>(file);
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) log.Stop = LogStop::IsALink;
  else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) log.Stop = LogStop::NotARegularFile;
  else if (information.nNumberOfLinks != 1) log.Stop = LogStop::MoreThanOneLink;
  return log;
}

// A dry run's log that is not there yet: whether the night could make it.
Log MayMake(HANDLE folder) {
  HANDLE adding;
  DWORD error = NightCalls.OpenAt(folder, L"", FILE_ADD_FILE | SYNCHRONIZE, ShareAll, FILE_OPEN,
                                  FILE_DIRECTORY_FILE, &adding);
  if (error != 0) return Failed(error);
  NightCalls.Close(adding);
  return {};
}

// A file system without byte-range locks keeps each write whole anyway.
bool NoLocks(DWORD error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

}  // namespace

Log OpenLog(const Way& directory, std::string_view name, bool dryRun) {
  std::wstring leaf = WidePath(name);
  if (leaf.empty()) return Failed(ERROR_INVALID_NAME);
  HANDLE folder = HandleOf(directory.Directory), file;
  DWORD error = NightCalls.OpenAt(folder, leaf.c_str(), Appending, LogShare, dryRun ? FILE_OPEN : FILE_OPEN_IF, 0,
                                  &file);
  if (dryRun && error == ERROR_FILE_NOT_FOUND) return MayMake(folder);
  if (error != 0) return Failed(error);
  BY_HANDLE_FILE_INFORMATION information;
  if (error = NightCalls.Information(file, &information); error != 0) {
    NightCalls.Close(file);
    return Failed(error);
  }
  Log log = Judged(file, information);
  if (dryRun || log.Stop != LogStop::None) {
    NightCalls.Close(file);
    log.File = NoHandle;
  }
  return log;
}

int AppendToLog(NightHandle log, std::string_view bytes) {
  HANDLE file = HandleOf(log);
  // Another night's lines go before or after these, never among them.
  DWORD error = NightCalls.Lock(file, true);
  bool locked = error == 0;
  if (!locked && !NoLocks(error)) return static_cast<int>(error);
  error = 0;
  while (!bytes.empty() && error == 0) {
    DWORD written = 0;
    error = NightCalls.Write(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    if (error == 0 && written == 0) error = ERROR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  if (locked) NightCalls.Lock(file, false);
  return static_cast<int>(error);
}

void CloseNightHandle(NightHandle handle) {
  if (handle != NoHandle) NightCalls.Close(HandleOf(handle));
}

std::string ErrorWords(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_WRITE_PROTECT: return "the file system is read-only";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case DiskQuotaExceeded: return "the disk quota is used up";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return "permission denied";
    default: break;
  }
  char words[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), words,
                                sizeof words, nullptr);
  while (length > 0 && (words[length - 1] == '\n' || words[length - 1] == '\r' || words[length - 1] == '.' ||
                        words[length - 1] == ' '))
    --length;
  if (length == 0) return "error " + std::to_string(error);
  return std::string(words, length);
}

// Names as Windows matches them, in any case: war07.dat is game 7.
int CountEntries(const Way& directory, bool (*counts)(std::string_view name)) {
  HANDLE listing;
  if (NightCalls.OpenAt(HandleOf(directory.Directory), L"", FILE_LIST_DIRECTORY | SYNCHRONIZE, ShareAll, FILE_OPEN,
                        FILE_DIRECTORY_FILE, &listing) != 0)
    return -1;
  alignas(FILE_FULL_DIR_INFO) static char entries[32768];
  int found = 0;
  DWORD error = 0;
  for (bool first = true; (error = NightCalls.ListDirectory(listing, entries, sizeof entries, first)) == 0;
       first = false) {
    for (size_t at = 0;;) {
      auto* entry = reinterpret_cast<FILE_FULL_DIR_INFO*>(entries + at);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
      std::string narrow;
      if (NarrowPath(name, narrow) && counts(narrow)) ++found;
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  NightCalls.Close(listing);
  return error == ERROR_NO_MORE_FILES ? found : -1;
}

// kelvor.log beside the program.
std::string DefaultLog() {
  std::wstring program;
  if (NightCalls.ProgramPath(program) != 0) return "kelvor.log";
  return NarrowOr(program.substr(0, program.find_last_of(L"\\/") + 1) + L"kelvor.log", "kelvor.log");
}

std::string_view PathSeparators() { return "\\/"; }

NightHostWords HostWords() {
  return {"kelvor.exe is beside kelvor-nightly.exe", "a folder only Administrators and SYSTEM may write"};
}

void WriteNightStream(NightStream stream, std::string_view bytes) {
  HANDLE handle;
  if (NightCalls.StandardHandle(stream == NightStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, &handle) != 0)
    return;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (NightCalls.Say(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written) != 0 || written == 0)
      return;
    bytes.remove_prefix(written);
  }
}
