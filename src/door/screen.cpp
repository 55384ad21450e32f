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
    changedFrom_[static_cast<std::size_t>(row - 1)] = changedFrom_[static_cast<std::size_t>(row)];
    changedTo_[static_cast<std::size_t>(row - 1)] = changedTo_[static_cast<std::size_t>(row)];
  }
  changedFrom_[static_cast<std::size_t>(window.Bottom - 1)] = columns_ + 1;
  changedTo_[static_cast<std::size_t>(window.Bottom - 1)] = 0;
  Fill({window.Left, window.Bottom, window.Right, window.Bottom}, fill);
}

void Screen::MarkChanged(const Window& area) {
  for (int row = area.Top; row <= area.Bottom; ++row) MarkChanged(row, area.Left, area.Right);
}

void Screen::ClearChanges() {
  std::fill(changedFrom_.begin(), changedFrom_.end(), columns_ + 1);
  std::fill(changedTo_.begin(), changedTo_.end(), 0);
}
