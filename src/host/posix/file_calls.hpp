#pragma once

#include <sys/stat.h>
#include <sys/types.h>

// Every system call of the file binding goes through this one table, so that
// a test can fail any one of them with any errno, cut a write short, or
// watch what would survive a power cut.
struct FileSystemCalls {
  int (*OpenAt)(int directory, const char* name, int flags, mode_t mode);
  int (*Close)(int descriptor);
  ssize_t (*ReadAt)(int descriptor, void* buffer, size_t count, off_t offset);
  ssize_t (*Write)(int descriptor, const void* bytes, size_t count);
  int (*Fsync)(int descriptor);
  int (*Fstat)(int descriptor, struct stat* status);
  // Of the entry itself: a symbolic link is not followed.
  int (*FstatAt)(int directory, const char* name, struct stat* status);
  // The target of the link that `descriptor` (opened with O_PATH) stands for.
  ssize_t (*ReadLink)(int descriptor, char* buffer, size_t size);
  // Whether the process may write the entry, judged with its effective ids.
  int (*AccessWriteAt)(int directory, const char* name);
  int (*Fchown)(int descriptor, uid_t owner, gid_t group);
  int (*Fchmod)(int descriptor, mode_t mode);
  // Within one directory.
  int (*RenameAt)(int directory, const char* from, const char* to);
  int (*UnlinkAt)(int directory, const char* name);
  // An exclusive lock on the whole file, not waiting: EWOULDBLOCK when held.
  int (*LockExclusive)(int descriptor);
  // A shared record lock on the whole file, not waiting: EAGAIN or EACCES
  // while someone holds a write lock on it.
  int (*LockRecordsShared)(int descriptor);
  ssize_t (*ListAttributes)(int descriptor, char* names, size_t size);
  ssize_t (*GetAttribute)(int descriptor, const char* name, void* value, size_t size);
  int (*SetAttribute)(int descriptor, const char* name, const void* value, size_t size);
  int (*RemoveAttribute)(int descriptor, const char* name);
  // Directory entries in the kernel's own record form.
  ssize_t (*ReadDirectory)(int descriptor, void* buffer, size_t size);
};

// The table in use; starts as a copy of SystemFileCalls.
extern FileSystemCalls FileCalls;
// The operating system's own entries.
extern const FileSystemCalls SystemFileCalls;
