#pragma once

#include "support/scratch_directory.hpp"

// A scratch directory as the current one for the length of a test, opened as
// the game directory the way the program opens it: games are named as the
// program names them, and nothing of an earlier test stays in hand.
class InGameDirectory {
 public:
  InGameDirectory();
  ~InGameDirectory();
  InGameDirectory(const InGameDirectory&) = delete;
  InGameDirectory& operator=(const InGameDirectory&) = delete;

  const ScratchDirectory& Dir() const { return dir_; }

 private:
  ScratchDirectory dir_;
  char previous_[4096];
};
