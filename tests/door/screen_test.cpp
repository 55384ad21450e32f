#include "door/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The cells where the model differs from a device that showed it at the last
// ClearChanges and scrolled with it, but which the record of changes leaves
// out: a presenter would never draw them.
std::vector<std::string> UnrecordedCells(const Screen& model, const Screen& device) {
  std::vector<std::string> missed;
  for (int row = 1; row <= model.Rows(); ++row)
    for (int column = 1; column <= model.Columns(); ++column)
      if (!(model.Cell(column, row) == device.Cell(column, row)) &&
          (column < model.ChangedFrom(row) || column > model.ChangedTo(row)))
        missed.push_back(std::to_string(column) + "," + std::to_string(row));
  return missed;
}

// A diagonal of changes crosses every column, so each row has one inside the
// window or on one side of it.
TEST(Screen, ScrollingAWindowKeepsTheChangesInsideAndBesideIt) {
  struct Case {
    const char* Name;
    Window Scrolled;
  };
  const Case cases[] = {{"narrow", {4, 2, 7, 9}},      {"at the left edge", {1, 1, 5, 10}},
                        {"at the right edge", {6, 3, 10, 10}}, {"as wide as the screen", {1, 2, 10, 9}},
                        {"one column", {5, 1, 5, 10}}};
  for (const Case& c : cases) {
    for (int scrolls = 1; scrolls <= 3; ++scrolls) {
      Screen model;
      model.Resize(10, 10);
      for (int row = 1; row <= 10; ++row) model.Fill({1, row, 10, row}, {static_cast<std::uint8_t>('0' + row)});
      model.ClearChanges();
      Screen device = model;
      for (int row = 1; row <= 10; ++row) model.Put(row, row, {'*'});
      for (int i = 0; i < scrolls; ++i) {
        model.ScrollUp(c.Scrolled, {' '});
        device.ScrollUp(c.Scrolled, {' '});
      }
      EXPECT_EQ(UnrecordedCells(model, device), std::vector<std::string>{}) << c.Name << ", " << scrolls;
    }
  }
}

}  // namespace
