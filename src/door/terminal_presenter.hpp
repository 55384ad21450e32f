#pragma once

#include <vector>

#include "door/presenter.hpp"

// Draws the screen model on a terminal with ECMA-48 sequences. It remembers
// what the terminal shows and sends only cells that differ; cells the
// program never touched are never sent, so the sysop's screen is left as it
// was around Kelvor's own text.
class TerminalPresenter final : public Presenter {
 public:
  explicit TerminalPresenter(ByteSink& sink) : output_(sink) {}

  // Without colour (NO_COLOR) no rendition is ever sent.
  void SetColour(bool useColour) { useColour_ = useColour; }

  void CharacterWritten(std::uint8_t) override {}
  void Tone() override { output_.Append('\a'); }
  void WindowScrolled(Screen& screen, const Window& window) override;
  void Show(Screen& screen, int cursorColumn, int cursorRow) override;

 private:
  struct ShownCell {
    ScreenCell Cell;
    bool Known = false;
  };

  void Fit(const Screen& screen);
  ShownCell& Shown(int column, int row) {
    return shown_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
  }
  void Draw(int column, int row, ScreenCell cell);
  void MoveCursor(int column, int row);
  void SetRendition(std::uint8_t attribute);
  void AppendNumber(int value);

  OutputBuffer output_;
  bool useColour_ = true;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<ShownCell> shown_;
  int cursorColumn_ = 0;  // where the terminal's cursor is; 0 when unknown
  int cursorRow_ = 0;
  int rendition_ = -1;  // the attribute the terminal draws in; -1 when unknown
};
