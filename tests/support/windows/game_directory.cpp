// The game directory of support/game_directory.hpp on Windows.
#include "support/game_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/files.hpp"
#include "support/file_runs.hpp"

InGameDirectory::InGameDirectory() {
  LastRead().LetGo();
  std::string previous = std::filesystem::current_path().string();
  previous.copy(previous_, sizeof previous_ - 1);
  previous_[std::min(previous.size(), sizeof previous_ - 1)] = '\0';
  std::filesystem::current_path(dir_.Path());
  EXPECT_EQ(Files().OpenGameDirectory(), FileFailure::None);
}

InGameDirectory::~InGameDirectory() {
  LastRead().LetGo();
  std::filesystem::current_path(previous_);
  EXPECT_EQ(Files().OpenGameDirectory(), FileFailure::None);
}
