#include "door/screen.hpp"

#include <algorithm>

void Screen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  cells_.assign(static_cast<size_t>(columns * rows), ScreenCell{});
  changedFrom_.assign(static_cast<size_t>(rows), columns + 1);
  changedTo_.assign(static_cast<size_t>(rows), 0);
}

void Screen::Fill(const Window& area, ScreenCell cell) {
  for (int row = area.Top; row <= area.Bottom; ++row) {
    std::fill_n(&cells_[Index(area.Left, row)], area.Right - area.Left + 1, cell);
    MarkChanged(row, area.Left, area.Right);
  }
}

void Screen::ScrollUp(const Window& window, ScreenCell fill) {
  const int width = window.Right - window.Left + 1;
  for (int row = window.Top; row < window.Bottom; ++row) {
    std::copy_n(&cells_[Index(window.Left, row + 1)], width, &cells_[Index(window.Left, row)]);
    KeepChangesOutside(row, window.Left, window.Right);
    const int from = std::max(ChangedFrom(row + 1), window.Left);
    const int to = std::min(ChangedTo(row + 1), window.Right);
    if (from <= to) MarkChanged(row, from, to);
  }
  KeepChangesOutside(window.Bottom, window.Left, window.Right);
  Fill({window.Left, window.Bottom, window.Right, window.Bottom}, fill);
}

// The record is one range a row: what is left of it on both sides of the
// columns becomes one range again, which may span them.
void Screen::KeepChangesOutside(int row, int left, int right) {
  const int from = ChangedFrom(row);
  const int to = ChangedTo(row);
  ForgetChanges(row);
  if (from < left) MarkChanged(row, from, std::min(to, left - 1));
  if (to > right) MarkChanged(row, std::max(from, right + 1), to);
}

void Screen::MarkChanged(const Window& area) {
  for (int row = area.Top; row <= area.Bottom; ++row) MarkChanged(row, area.Left, area.Right);
}

void Screen::ClearChanges() {
  std::fill(changedFrom_.begin(), changedFrom_.end(), columns_ + 1);
  std::fill(changedTo_.begin(), changedTo_.end(), 0);
}
