#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Every system call of the file binding goes through this one table, so that
// a test can fail any one of them with any errno, or cut a write short, and
// watch what the binding leaves on disk.
struct FileSystemCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*Close)(int descriptor);
  ssize_t (*Read)(int descriptor, void* buffer, size_t count);
  ssize_t (*Write)(int descriptor, const void* bytes, size_t count);
  int (*Fsync)(int descriptor);
  int (*Fstat)(int descriptor, struct stat* status);
  int (*Lstat)(const char* path, struct stat* status);
  ssize_t (*Readlink)(const char* path, char* buffer, size_t size);
  // Whether the process may write the file, judged with its effective ids.
  int (*AccessWrite)(const char* path);
  int (*Fchown)(int descriptor, uid_t owner, gid_t group);
  int (*Fchmod)(int descriptor, mode_t mode);
  int (*Rename)(const char* from, const char* to);
  int (*Unlink)(const char* path);
};

// The table in use; starts as a copy of SystemFileCalls.
extern FileSystemCalls FileCalls;
// The operating system's own entries.
extern const FileSystemCalls SystemFileCalls;
