#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#include "host/system_call.hpp"

// How a POSIX call answers a failure, and the hook before each call.
struct PosixCall {
  using Name = const char*;
  static constexpr Name NoName = "";
  // `name`: the one the call was given, "" for a call on a descriptor.
  using Hook = int (*)(const CallFacts& call, Name name);
  static inline Hook Before = nullptr;

  template <class Result>
  static Result Failed(int error) {
    errno = error;
    return Result(-1);
  }
};

template <class Signature>
using PosixSystemCall = SystemCall<PosixCall, Signature>;

// Every system call of the game files goes through this one table, so that
// a test can fail any one of them with any errno, cut a write short, or
// watch what would survive a power cut.
struct FileSystemCalls {
  PosixSystemCall<int(int directory, const char* name, int flags, mode_t mode)> OpenAt;
  // A directory opened to be listed: a listing is a look for what killed
  // runs left, and goes without where it cannot be had.
  PosixSystemCall<int(int directory)> OpenListing;
  PosixSystemCall<int(int descriptor)> Close;
  PosixSystemCall<ssize_t(int descriptor, void* buffer, size_t count, off_t offset)> ReadAt;
  PosixSystemCall<ssize_t(int descriptor, const void* bytes, size_t count)> Write;
  PosixSystemCall<int(int descriptor)> Fsync;
  PosixSystemCall<int(int descriptor, struct stat* status)> Fstat;
  // Of the entry itself: a symbolic link is not followed.
  PosixSystemCall<int(int directory, const char* name, struct stat* status)> FstatAt;
  // The target of the link that `descriptor` (opened with O_PATH) stands for.
  PosixSystemCall<ssize_t(int descriptor, char* buffer, size_t size)> ReadLink;
  // Whether the process may write the entry, judged with its effective ids.
  PosixSystemCall<int(int directory, const char* name)> AccessWriteAt;
  PosixSystemCall<int(int descriptor, uid_t owner, gid_t group)> Fchown;
  PosixSystemCall<int(int descriptor, mode_t mode)> Fchmod;
  // Within one directory.
  PosixSystemCall<int(int directory, const char* from, const char* to)> RenameAt;
  PosixSystemCall<int(int directory, const char* name)> UnlinkAt;
  // An exclusive lock on the whole file, not waiting: EWOULDBLOCK when held.
  PosixSystemCall<int(int descriptor)> LockExclusive;
  // A game's flock of `operation` (LOCK_EX or LOCK_SH), not waiting.
  PosixSystemCall<int(int descriptor, int operation)> LockGame;
  // A shared record lock on the whole file, not waiting: EAGAIN or EACCES
  // while someone holds a write lock on it.
  PosixSystemCall<int(int descriptor)> LockRecordsShared;
  PosixSystemCall<ssize_t(int descriptor, char* names, size_t size)> ListAttributes;
  PosixSystemCall<ssize_t(int descriptor, const char* name, void* value, size_t size)> GetAttribute;
  // The size of an attribute's value, not read: a look at whether it is there.
  PosixSystemCall<ssize_t(int descriptor, const char* name)> AttributeSize;
  PosixSystemCall<int(int descriptor, const char* name, const void* value, size_t size)> SetAttribute;
  PosixSystemCall<int(int descriptor, const char* name)> RemoveAttribute;
  // Directory entries in the kernel's own record form.
  PosixSystemCall<ssize_t(int descriptor, void* buffer, size_t size)> ReadDirectory;
};

// The table in use; starts as a copy of SystemFileCalls.
extern FileSystemCalls FileCalls;
// The operating system's own entries.
extern const FileSystemCalls SystemFileCalls;
