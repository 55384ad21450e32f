#pragma once

#include <cstdint>

// The file operations of the game files, behind one narrow interface so that
// tests can bind a double that fails any operation on purpose. Every
// operation answers 0 or the program's file-error number.
using FileError = std::uint16_t;

struct HostFile {
  int Descriptor = -1;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  virtual FileError OpenForReading(const char* name, HostFile& file) = 0;
  virtual FileError Close(HostFile& file) = 0;
};

// The binding in use; the operating system's unless a test bound another.
HostFiles& Files();
// Binds `files` (nullptr: the operating system's again); returns the previous binding.
HostFiles* BindFiles(HostFiles* files);

// The program's number for an operating-system error.
FileError FileErrorOf(int osError);
