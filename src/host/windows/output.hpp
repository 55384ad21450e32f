#pragma once

#include <windows.h>

#include <string_view>

#include "host/output.hpp"

// How the bytes reach the device: as they are, or (a console's text) as
// UTF-16 from the code page they are in.
enum class Encoding { Bytes, Utf8Text, Cp437Text };

// As much of `bytes` as fits, as UTF-16 for a console, at most `capacity`
// units; a UTF-8 character is never cut in two. Answers how many bytes it took.
struct ConsoleText {
  size_t Taken;
  DWORD Length;
};
ConsoleText ToConsoleText(std::string_view bytes, Encoding encoding, wchar_t* text, size_t capacity);

// UTF-8 text written in pieces, cut where a buffer filled: what a piece
// leaves open at its end is held back and completed by the next.
class Utf8Pieces {
 public:
  // The character the last piece left open, completed from the front of
  // `bytes`, which loses those bytes; empty when none was left open.
  std::string_view Completed(std::string_view& bytes);
  // `bytes` without a character left open at its end, which is held back.
  std::string_view Whole(std::string_view bytes);

 private:
  char held_[4] = {};
  size_t count_ = 0;
};

// Writes `bytes` to `handle`, waiting for it for as long as no break is
// pending. A break ends the wait at once, whenever it comes: the write is
// left to finish on its own, and what comes after it is dropped.
OutputEnd WriteOutput(HANDLE handle, std::string_view bytes, Encoding encoding);

// Writes what goes at once and drops the rest: for the last bytes of a run
// that is ending, when a break could no longer end a wait.
void WriteOutputWithoutWaiting(HANDLE handle, std::string_view bytes, Encoding encoding);
