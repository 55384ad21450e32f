#include "door/plain_presenter.hpp"

namespace {

constexpr std::uint8_t Return = 13;
constexpr std::uint8_t LineFeed = 10;

}  // namespace

void PlainPresenter::CharacterWritten(ScreenCell written) {
  switch (written.Char) {
    case Return:
      if (line_ == Line::Text) EndLine(Line::EndedByReturn);
      return;
    case LineFeed:
      if (line_ == Line::EndedByReturn) line_ = Line::Empty;
      else EndLine(Line::Empty);
      return;
    default:
      output_.Append(static_cast<char>(written.Char));
      line_ = Line::Text;
  }
}

void PlainPresenter::Finish() {
  StartLine();
  output_.Flush();
}

void PlainPresenter::StartLine() {
  if (line_ == Line::Text) EndLine(Line::Empty);
}

void PlainPresenter::EndLine(Line next) {
  output_.Append("\r\n");
  line_ = next;
}
