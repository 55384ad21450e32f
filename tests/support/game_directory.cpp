#include "support/game_directory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/files.hpp"
#include "support/file_runs.hpp"

InGameDirectory::InGameDirectory() {
  LastRead().LetGo();
  if (getcwd(previous_, sizeof previous_) == nullptr) previous_[0] = '\0';
  EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
  EXPECT_EQ(Files().OpenGameDirectory(), FileFailure::None);
}

InGameDirectory::~InGameDirectory() {
  LastRead().LetGo();
  EXPECT_EQ(chdir(previous_), 0);
  EXPECT_EQ(Files().OpenGameDirectory(), FileFailure::None);
}
