#pragma once

#include <string>
#include <vector>

#include "support/run_program.hpp"

// A temporary directory with the file helpers the file tests use.
class ScratchDirectory : public TemporaryDirectory {
 public:
  std::string PathOf(const std::string& name) const { return File(name); }
  void Write(const std::string& name, const std::string& bytes) const { WriteWholeFile(File(name), bytes); }
  std::string Read(const std::string& name) const { return ReadWholeFile(File(name)); }
  // The names it holds, sorted, without "." and "..".
  std::vector<std::string> Names() const;
};

// Points file descriptor 1 at a new file `path`: the run-time report of a
// death test's child can then be read by the test.
void SendStandardOutputTo(const std::string& path);
