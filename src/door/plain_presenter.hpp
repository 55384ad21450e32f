#pragma once

#include "door/presenter.hpp"

// For a device that is no terminal (a log file, a pipe, TERM=dumb): the
// bytes as the program wrote them, and nothing for moves, clears or colours.
class PlainPresenter final : public Presenter {
 public:
  explicit PlainPresenter(ByteSink& sink) : output_(sink) {}

  void CharacterWritten(ScreenCell written) override { output_.Append(static_cast<char>(written.Char)); }
  void Tone() override {}
  void WindowScrolled(Screen&, const Window&) override {}
  void Show(Screen& screen, int, int) override {
    output_.Flush();
    screen.ClearChanges();
  }

 private:
  OutputBuffer output_;
};
