#pragma once

#include <cstdint>

// The file operations of the game files, behind one narrow interface so that
// tests can bind a double that fails any operation on purpose. Every
// operation answers 0 or the program's file-error number.
using FileError = std::uint16_t;

constexpr int HostPathCapacity = 4096;

struct HostFile {
  int Descriptor = -1;
  // Empty for a file opened for reading. For a file being written: the file
  // it replaces at Close (a symbolic link's final target), and its own name.
  char Target[HostPathCapacity] = {};
  char Replacement[HostPathCapacity] = {};
};

// A save never writes into a game file. CreateForWriting makes a new file
// ".NAME.kelvor-XXXXXX" beside the target, with the target's permission bits
// and, where the process may set them, its owner and group; Close flushes it
// to the disk, renames it over the target and syncs the directory. Any
// failure before the rename removes the new file at once and leaves the
// target as it was. A kill (or a removal that fails in turn) leaves at worst
// such a hidden file behind, which no game name matches.
//
// OpenForReading refuses anything but a regular file with 5 (access denied),
// so the probe counts a directory, a FIFO or a device as no game.
//
// The target is refused with 5 (access denied) when it is a directory or not
// a regular file, when it has no write permission bit at all (read-only as
// under DOS, even for the superuser), when the process may not write it, and
// when it has more than one hard link: a rename would silently part it from
// its other names, which would keep the old game.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  virtual FileError OpenForReading(const char* name, HostFile& file) = 0;
  virtual FileError CreateForWriting(const char* name, HostFile& file) = 0;
  // `count` is the number of bytes read, 0 at the end of the file.
  virtual FileError Read(HostFile& file, std::uint8_t* buffer, int capacity, int& count) = 0;
  // Writes every byte or fails; a short write is a disk write error (101).
  // A failed write removes a new file at once.
  virtual FileError Write(HostFile& file, const std::uint8_t* bytes, int count) = 0;
  // Puts a new file in place of its target.
  virtual FileError Close(HostFile& file) = 0;
  // Removes a new file and leaves its target as it was.
  virtual void Abandon(HostFile& file) = 0;
};

// The binding in use; the operating system's unless a test bound another.
HostFiles& Files();
// Binds `files` (nullptr: the operating system's again); returns the previous binding.
HostFiles* BindFiles(HostFiles* files);

// The program's number for an operating-system error.
FileError FileErrorOf(int osError);
