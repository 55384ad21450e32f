#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include "host/posix/file_calls.hpp"

// Every system call of the night goes through this one table, so that a
// test can fail any of them, once or for good, and see the night end with
// its own status and words.
struct NightSystemCalls {
  // Relative to a directory's handle, never following a link.
  PosixSystemCall<int(int directory, const char* name, int flags, mode_t mode)> OpenAt;
  PosixSystemCall<int(int descriptor)> Close;
  PosixSystemCall<int(int descriptor, struct stat* status)> Fstat;
  // The target of the link `descriptor` (opened with O_PATH) stands for.
  PosixSystemCall<ssize_t(int descriptor, char* buffer, size_t size)> ReadLink;
  // The access list of the directory `descriptor` stands for.
  PosixSystemCall<ssize_t(int descriptor, void* value, size_t size)> ReadAccessList;
  PosixSystemCall<int(int directory, const char* name, mode_t mode)> MakeDirectoryAt;
  PosixSystemCall<int(int directory, const char* name, int mode)> AccessAt;
  PosixSystemCall<char*(char* buffer, size_t size)> WorkingDirectory;
  PosixSystemCall<ssize_t(int descriptor, const void* bytes, size_t count)> Write;
  // Of the night's own lines, to standard output or error: a night that
  // cannot write them has nobody to tell.
  PosixSystemCall<ssize_t(int descriptor, const void* bytes, size_t count)> Say;
  PosixSystemCall<ssize_t(int descriptor, void* buffer, size_t count)> Read;
  PosixSystemCall<int(int descriptor, int operation)> Lock;
  PosixSystemCall<ssize_t(int descriptor, void* buffer, size_t size)> ReadDirectory;
  // The ids the kernel judges files by: for a while (the walk's), or for
  // good (kelvor's, in its own process). Each fails where the kernel does
  // not then hold exactly those ids.
  PosixSystemCall<int(uid_t user, gid_t group, size_t count, const gid_t* groups)> JudgeFilesAs;
  PosixSystemCall<int(uid_t user, gid_t group, size_t count, const gid_t* groups)> BecomeForGood;
  PosixSystemCall<int(int descriptors[2])> Pipe;
  // A pipe's end read without waiting, its room made `bytes` where the
  // system allows.
  PosixSystemCall<int(int descriptor, size_t bytes)> ReadWithoutWaiting;
  PosixSystemCall<pid_t()> Fork;
  // Of kelvor's own process, before it starts: a group of its own, its
  // streams, its end with the night's, the directory entered, the program.
  PosixSystemCall<int()> LeadOwnGroup;
  PosixSystemCall<int(int descriptor, int into)> DuplicateInto;
  PosixSystemCall<int(pid_t parent)> EndWithParent;
  PosixSystemCall<int(int directory)> ChangeDirectory;
  PosixSystemCall<int(const char* program, char* const* arguments)> Execute;
  PosixSystemCall<int(pid_t process)> OpenProcess;
  PosixSystemCall<int(pollfd* handles, nfds_t count, int milliseconds)> Poll;
  PosixSystemCall<int(pid_t process, siginfo_t* info, int options)> WaitFor;
  PosixSystemCall<int(pid_t group, int signal)> SignalGroup;
  // What kelvor leaves behind, in a session or group of its own, becomes
  // the night's child when kelvor is gone: the night ends it then.
  PosixSystemCall<int()> AdoptOrphans;
  PosixSystemCall<int(pid_t process)> EndAdopted;
  PosixSystemCall<int(const sigset_t* signals)> SignalDescriptor;
  PosixSystemCall<int(int how, const sigset_t* signals, sigset_t* was)> MaskSignals;
  // kelvor's end is the night's to see, whatever disposition of SIGCHLD it
  // was started with (an ignored one would reap kelvor unseen).
  PosixSystemCall<int()> SeeChildrenEnd;
};

// The table in use; starts as a copy of SystemNightCalls.
extern NightSystemCalls NightCalls;
extern const NightSystemCalls SystemNightCalls;
