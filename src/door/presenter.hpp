#pragma once

#include <cstddef>
#include <cstdint>

#include "door/screen.hpp"

// Mirrors the screen model on a real device. The console calls it as it
// works; Show ends every console operation, so what the program wrote is
// visible when the operation returns.
class Presenter {
 public:
  virtual ~Presenter() = default;

  // Every byte handed to the console's character output, in the attribute
  // it is written in, before it acts.
  virtual void CharacterWritten(ScreenCell written) = 0;
  // The PC speaker was asked for an audible tone.
  virtual void Tone() = 0;
  // The model has just scrolled the window up by one row.
  virtual void WindowScrolled(Screen& screen, const Window& window) = 0;
  // Brings the device up to date with the model and its cursor (screen
  // coordinates), then forgets the model's changes.
  virtual void Show(Screen& screen, int cursorColumn, int cursorRow) = 0;

  // From now on the model's cursor and positions are the device's own.
  virtual void CursorLocated() {}
  // The terminal may have echoed a typed break key at its cursor: what
  // comes next goes where the last operation left off.
  virtual void ReturnToCursor() {}
  // While the cursor is not located: it went to a column of its own row,
  // and its row was cleared from it on, in the attribute given.
  virtual void ColumnSet(int /*column*/) {}
  virtual void LineEndCleared(std::uint8_t /*attribute*/) {}
  // The run ends: whatever the device needs so that its text ends whole.
  virtual void Finish() {}

  // In a log, what comes next starts a line of its own; a screen keeps the
  // model's place.
  virtual void StartLine() {}
};

#include <string_view>

// Where a presenter's bytes go: the terminal device, or a test's buffer.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Collects a presenter's bytes so that one operation costs one write.
class OutputBuffer {
 public:
  explicit OutputBuffer(ByteSink& sink) : sink_(sink) {}
  void Append(std::string_view bytes);
  void Append(char byte) {
    if (length_ == sizeof bytes_) Flush();
    bytes_[length_++] = byte;
  }
  void Flush();

 private:
  ByteSink& sink_;
  char bytes_[4096];
  std::size_t length_ = 0;
};
