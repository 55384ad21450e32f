#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One character cell of the text screen: the byte and its PC attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct ScreenCell {
  std::uint8_t Char = ' ';
  std::uint8_t Attribute = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// A rectangle of the screen in screen coordinates, 1-based and inclusive.
struct Window {
  int Left = 1;
  int Top = 1;
  int Right = 80;
  int Bottom = 25;
};

// The cells of the text screen, with a record of which cells changed since a
// presenter last looked, so that drawing costs what changed, not the screen.
class Screen {
 public:
  void Resize(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  const ScreenCell& Cell(int column, int row) const { return cells_[Index(column, row)]; }

  void Put(int column, int row, ScreenCell cell) {
    cells_[Index(column, row)] = cell;
    MarkChanged(row, column, column);
  }
  void Fill(const Window& area, ScreenCell cell);
  // Moves the window's rows up by one and fills its bottom row. The record
  // of changes inside the window moves with the cells, as it does on a device
  // that scrolls the window too; changes beside the window stay on their row.
  void ScrollUp(const Window& window, ScreenCell fill);
  // For a device that cannot move the area: all of it must be drawn again.
  void MarkChanged(const Window& area);

  // The changed columns of a row since ClearChanges; none when From > To.
  int ChangedFrom(int row) const { return changedFrom_[static_cast<std::size_t>(row - 1)]; }
  int ChangedTo(int row) const { return changedTo_[static_cast<std::size_t>(row - 1)]; }
  void ClearChanges();

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  void MarkChanged(int row, int from, int to) {
    int& changedFrom = changedFrom_[static_cast<std::size_t>(row - 1)];
    int& changedTo = changedTo_[static_cast<std::size_t>(row - 1)];
    if (from < changedFrom) changedFrom = from;
    if (to > changedTo) changedTo = to;
  }
  void ForgetChanges(int row) {
    changedFrom_[static_cast<std::size_t>(row - 1)] = columns_ + 1;
    changedTo_[static_cast<std::size_t>(row - 1)] = 0;
  }
  // Keeps of a row's record only what lies outside the columns from `left` to `right`.
  void KeepChangesOutside(int row, int left, int right);

  int columns_ = 0;
  int rows_ = 0;
  std::vector<ScreenCell> cells_;
  std::vector<int> changedFrom_;
  std::vector<int> changedTo_;
};
