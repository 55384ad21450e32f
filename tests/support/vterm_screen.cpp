/*
 * Feeds terminal output through libvterm and reads the resulting screen back as plain values.
 * Bytes enter through Write and change the emulated grid; CellAt converts one libvterm cell, and
 * RowText builds a row's text from it. The cursor is read from libvterm's state layer instead.
 * Bells and scrolled-off lines cannot be read from the grid, so callbacks count them in events_ as
 * the bytes are parsed.
 */
#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <ostream>

namespace {

// An RGB colour has no palette index, so it too is reported as DefaultColour.
int PaletteIndex(const VTermColor& colour, bool isDefault) {
  if (isDefault || !VTERM_COLOR_IS_INDEXED(&colour)) return VtermScreen::DefaultColour;
  return colour.indexed.idx;
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows)
    : terminal_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(terminal_)) {
  // Static because libvterm keeps a pointer to this table, not a copy. It keeps the address of
  // events_ as well, so the object must stay where it was built.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = nullptr,
      .bell =
          [](void* user) {
            ++static_cast<Events*>(user)->Bells;
            return 1;
          },
      .resize = nullptr,
      .sb_pushline =
          [](int, const VTermScreenCell*, void* user) {
            ++static_cast<Events*>(user)->ScrolledOff;
            return 1;
          },
      .sb_popline = nullptr,
  };
  vterm_set_utf8(terminal_, 1);
  vterm_screen_set_callbacks(screen_, &callbacks, &events_);
  vterm_screen_reset(screen_, 1);
}

// Frees the screen too, which belongs to the terminal.
VtermScreen::~VtermScreen() { vterm_free(terminal_); }

void VtermScreen::Write(std::string_view bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

VtermScreen::Cell VtermScreen::CellAt(int column, int row) const {
  VTermScreenCell cell;
  // libvterm takes the row first and counts from 0: column 5 of row 2 is {1, 4}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return {
      .Glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]),
      .Foreground = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)),
      .Background = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)),
      .Blink = cell.attrs.blink != 0,
      .Bold = cell.attrs.bold != 0,
      .Reverse = cell.attrs.reverse != 0,
  };
}

std::string VtermScreen::RowText(int row) const {
  int columns = 0;
  int rows = 0;
  vterm_get_size(terminal_, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    const char32_t glyph = CellAt(column, row).Glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int VtermScreen::CursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row + 1;
}

char32_t DecodeUtf8(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  const char32_t lead = byte(0);
  int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
  // E2 96 88 starts as 2, becomes 0x96, then 0x2588.
  char32_t value = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
  for (int i = 1; i < length && static_cast<std::size_t>(i) < text.size(); ++i) {
    value = (value << 6) | (byte(static_cast<std::size_t>(i)) & 0x3F);
  }
  return value;
}

void PrintTo(const VtermScreen::Cell& cell, std::ostream* out) {
  *out << "U+" << std::hex << static_cast<std::uint32_t>(cell.Glyph) << std::dec << " fg " << cell.Foreground
       << " bg " << cell.Background << (cell.Blink ? " blink" : "") << (cell.Bold ? " bold" : "")
       << (cell.Reverse ? " reverse" : "");
}
