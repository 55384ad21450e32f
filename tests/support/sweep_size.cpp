/*
 * Reads one size setting from the environment and turns a malformed one into a test failure.
 */
#include "support/sweep_size.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

int SweepKnob(const char* variable, int otherwise) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return otherwise;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // Rejects text without digits, a tail as in "10k", a value too big for long or int, and anything
  // below 1.
  if (end == text || *end != '\0' || errno != 0 || value < 1 || value > INT_MAX) {
    ADD_FAILURE() << variable << "=\"" << text << "\" is no whole number of at least 1";
    return 0;
  }
  return static_cast<int>(value);
}
