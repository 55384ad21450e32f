#pragma once

#include <string>
#include <vector>

// A fresh directory under the system's temporary one, removed with all it
// holds when the test ends. On POSIX it is made 0755, so that the other
// accounts a test runs as may pass through it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  // Under `base` instead of the temporary directory.
  explicit ScratchDirectory(const std::string& base);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // The names it holds, sorted, without "." and "..".
  std::vector<std::string> Names() const { return NamesIn(path_); }
  static std::vector<std::string> NamesIn(const std::string& directory);

 private:
  std::string path_;
};

// The bytes of any file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Writes `bytes` over an open file from its start, in pieces of 256 bytes as
// a program writing through a small buffer does, and cuts the file there.
bool OverwriteInPlace(int descriptor, const std::string& bytes);

// Points file descriptor 1 at a new file `path`: the run-time report of a
// death test's child can then be read by the test.
void SendStandardOutputTo(const std::string& path);
// Points standard output at standard error, where a death test matches what
// its child wrote; on Windows the child is a new process, and a file the
// parent named for it is not the one it makes.
void SendStandardOutputToStandardError();
