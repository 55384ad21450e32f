#include "host/terminal.hpp"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "host/binding.hpp"
#include "host/signals.hpp"
#include "host/windows/break_event.hpp"
#include "host/windows/console_modes.hpp"
#include "host/windows/output.hpp"

namespace {

constexpr int LargestSide = 255;

bool IsDumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

bool ConsoleMode(HANDLE handle, DWORD& mode) { return handle != nullptr && GetConsoleMode(handle, &mode) != 0; }

void ReadSize(HANDLE console, TerminalTraits& traits) {
  CONSOLE_SCREEN_BUFFER_INFO information;
  if (!GetConsoleScreenBufferInfo(console, &information)) return;
  int columns = information.srWindow.Right - information.srWindow.Left + 1;
  int rows = information.srWindow.Bottom - information.srWindow.Top + 1;
  if (columns > 0 && columns <= LargestSide) traits.Columns = columns;
  if (rows > 0 && rows <= LargestSide) traits.Rows = rows;
}

long long MonotonicMilliseconds() { return static_cast<long long>(GetTickCount64()); }

// Standard error on the Windows console draws the terminal presenter's
// sequences where the console interprets them (ENABLE_VIRTUAL_TERMINAL_
// PROCESSING), for the run only; text goes as UTF-16, so that the PC's
// glyphs show whatever the console's code page. Anything else (a file, a
// pipe) gets the plain stream's bytes as they are.
class StandardError final : public HostTerminal {
 public:
  TerminalTraits Open() override {
    TerminalTraits traits;
    console_ = GetStdHandle(STD_ERROR_HANDLE);
    keyboard_ = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    traits.IsTerminal = ConsoleMode(console_, mode);
    if (traits.IsTerminal && !IsDumbTerminal()) {
      outputModeBefore_ = mode;
      DWORD drawing = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
      traits.DrawsSequences =
          (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 || SetConsoleMode(console_, drawing);
      outputModeChanged_ = traits.DrawsSequences && drawing != mode;
    }
    const char* noColour = std::getenv("NO_COLOR");
    traits.UseColour = noColour == nullptr || *noColour == '\0';
    if (traits.IsTerminal) ReadSize(console_, traits);
    encoding_ = !traits.IsTerminal      ? Encoding::Bytes
                : traits.DrawsSequences ? Encoding::Utf8Text
                                        : Encoding::Cp437Text;
    DWORD inputMode;
    if (!ConsoleMode(keyboard_, inputMode)) keyboard_ = nullptr;
    return traits;
  }

  OutputEnd Write(std::string_view bytes) override { return WriteOutput(console_, bytes, encoding_); }

  void WriteWithoutWaiting(std::string_view bytes) override {
    WriteOutputWithoutWaiting(console_, bytes, encoding_);
  }

  // A console has no background: whoever shares it types on it.
  bool InForeground() override { return keyboard_ != nullptr; }

  bool InputWaiting() override { return keyboard_ != nullptr && KeyWaiting(); }

  // The console answers a query on its input only with virtual terminal
  // input on; echo and line editing go off meanwhile.
  bool EnterReplyMode() override {
    if (keyboard_ == nullptr || !GetConsoleMode(keyboard_, &inputModeBefore_)) return false;
    DWORD reply = (inputModeBefore_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) |
                  ENABLE_VIRTUAL_TERMINAL_INPUT;
    return SetConsoleMode(keyboard_, reply) != 0;
  }

  void LeaveReplyMode() override { SetConsoleMode(keyboard_, inputModeBefore_); }

  int ReadByte(int& millisecondsLeft) override {
    while (millisecondsLeft > 0 && !BreakSignalPending()) {
      const HANDLE waits[] = {keyboard_, BreakEvent()};
      const long long start = MonotonicMilliseconds();
      DWORD waited = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(millisecondsLeft));
      millisecondsLeft -= static_cast<int>(MonotonicMilliseconds() - start);
      if (waited != WAIT_OBJECT_0) break;
      INPUT_RECORD record;
      DWORD got = 0;
      if (!ReadConsoleInputW(keyboard_, &record, 1, &got) || got == 0) break;
      if (IsCharacter(record)) return record.Event.KeyEvent.uChar.UnicodeChar & 0xFF;
    }
    return -1;
  }

  void DiscardInput() override {
    if (keyboard_ != nullptr) FlushConsoleInputBuffer(keyboard_);
  }

  void RestoreModes() {
    if (outputModeChanged_) SetConsoleMode(console_, outputModeBefore_);
    outputModeChanged_ = false;
  }

 private:
  static bool IsCharacter(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.uChar.UnicodeChar != 0;
  }

  // Only keys that give a character count; a mouse's or a window's events do not.
  bool KeyWaiting() {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!PeekConsoleInputW(keyboard_, records, 64, &got)) return false;
    for (DWORD i = 0; i < got; ++i)
      if (IsCharacter(records[i])) return true;
    return false;
  }

  HANDLE console_ = nullptr;
  HANDLE keyboard_ = nullptr;
  Encoding encoding_ = Encoding::Bytes;
  DWORD outputModeBefore_ = 0;
  bool outputModeChanged_ = false;
  DWORD inputModeBefore_ = 0;
};

StandardError standardError;
HostBinding<HostTerminal> binding(standardError);

}  // namespace

HostTerminal& Terminal() { return binding.Bound(); }

HostTerminal* BindTerminal(HostTerminal* terminal) { return binding.Bind(terminal); }

void RestoreConsoleModes() { standardError.RestoreModes(); }

void SleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
