#pragma once

#include <string>
#include <string_view>

#include "door/presenter.hpp"

// A presenter's sink that keeps every byte written to it, for a test to read.
class Captured final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};
