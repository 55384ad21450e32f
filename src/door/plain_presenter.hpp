#pragma once

#include "door/presenter.hpp"

// For a device that is no terminal (a log file, a pipe, TERM=dumb): the
// program's text as lines that end in CR LF, and nothing for moves, clears
// or colours. A carriage return that goes back over text ends that line
// rather than overwrite it, and one on an empty line writes nothing, so each
// "Processing game #n" stands on a line of its own; the line feed of a CR LF
// pair is then already written.
class PlainPresenter final : public Presenter {
 public:
  explicit PlainPresenter(ByteSink& sink) : output_(sink) {}

  void CharacterWritten(ScreenCell written) override;
  void Tone() override {}
  void WindowScrolled(Screen&, const Window&) override {}
  void Show(Screen& screen, int, int) override {
    output_.Flush();
    screen.ClearChanges();
  }
  // A run whose text stops mid-line ends that line: the next run's text
  // starts on a line of its own.
  void Finish() override;
  void StartLine() override;

 private:
  enum class Line { Empty, Text, EndedByReturn };

  void EndLine(Line next);

  OutputBuffer output_;
  Line line_ = Line::Empty;
};
