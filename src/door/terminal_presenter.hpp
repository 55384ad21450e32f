#pragma once

#include <vector>

#include "door/presenter.hpp"

// Draws the screen model on a terminal with ECMA-48 sequences. It remembers
// what the terminal shows and sends only cells that differ; cells the
// program never touched are never sent, so the sysop's screen is left as it
// was around Kelvor's own text.
//
// Until the cursor is located, nobody knows where on the screen the text
// goes, and nobody needs to: text, carriage returns, line feeds and
// backspaces go out as a stream from wherever the terminal's cursor is,
// which wraps and scrolls by itself. Other changes to the model are drawn
// only once it is located.
class TerminalPresenter final : public Presenter {
 public:
  explicit TerminalPresenter(ByteSink& sink) : output_(sink) {}

  // As new, the cursor not located; without colour (NO_COLOR) no rendition
  // is ever sent.
  void Restart(bool useColour);

  void CharacterWritten(ScreenCell written) override;
  void Tone() override { output_.Append('\a'); }
  void WindowScrolled(Screen& screen, const Window& window) override;
  void Show(Screen& screen, int cursorColumn, int cursorRow) override;
  void CursorLocated() override;
  void ReturnToCursor() override;
  void ColumnSet(int column) override;
  void LineEndCleared(std::uint8_t attribute) override;

 private:
  struct ShownCell {
    ScreenCell Cell;
    bool Known = false;
  };

  void Fit(const Screen& screen);
  ShownCell& Shown(int column, int row) {
    return shown_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
  }
  void Stream(ScreenCell written);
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
  bool located_ = false;
  int streamColumn_ = 0;  // the terminal's cursor column while not located; 0 when unknown
};
