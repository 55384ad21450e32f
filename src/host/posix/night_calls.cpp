#include "host/posix/night_calls.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

using enum OnFailure;

// Each answers the id held before; asked twice, the second answer is the
// id the kernel now holds.
bool HoldsFileSystemIds(uid_t user, gid_t group) {
  setfsgid(group);
  setfsuid(user);
  return static_cast<gid_t>(setfsgid(group)) == group && static_cast<uid_t>(setfsuid(user)) == user;
}

int JudgeFilesAs(uid_t user, gid_t group, size_t count, const gid_t* groups) {
  if (setgroups(count, groups) != 0) return -1;
  if (HoldsFileSystemIds(user, group)) return 0;
  errno = EPERM;
  return -1;
}

bool HoldsGroups(size_t count, const gid_t* groups) {
  int held = getgroups(0, nullptr);
  if (held < 0) return false;
  std::vector<gid_t> now(static_cast<size_t>(held));
  if (getgroups(held, now.data()) != held) return false;
  std::vector<gid_t> wanted(groups, groups + count);
  std::sort(now.begin(), now.end());
  std::sort(wanted.begin(), wanted.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  return now == wanted;
}

// As cron's user jobs do: the account's own ids and nothing of root's,
// with no way back.
int BecomeForGood(uid_t user, gid_t group, size_t count, const gid_t* groups) {
  if (setgroups(count, groups) != 0 || setresgid(group, group, group) != 0 || setresuid(user, user, user) != 0)
    return -1;
  uid_t real, effective, saved;
  gid_t realGroup, effectiveGroup, savedGroup;
  bool held = getresuid(&real, &effective, &saved) == 0 && getresgid(&realGroup, &effectiveGroup, &savedGroup) == 0 &&
              real == user && effective == user && saved == user && realGroup == group &&
              effectiveGroup == group && savedGroup == group && HoldsGroups(count, groups);
  if (held && (user == 0 || setuid(0) != 0)) return 0;
  errno = EPERM;
  return -1;
}

// The kernel ends kelvor when the night ends, however it ends; set after
// the ids change, which clears it. A night gone before it was set is seen
// by the parent having changed.
int EndWithParent(pid_t parent) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return -1;
  if (getppid() == parent) return 0;
  errno = ESRCH;
  return -1;
}

// Through the descriptor's own entry in /proc: an O_PATH handle has no
// attribute calls of its own.
ssize_t ReadAccessList(int descriptor, void* value, size_t size) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
  return getxattr(path, "system.posix_acl_access", value, size);
}

}  // namespace

const NightSystemCalls SystemNightCalls = {
    {{"open"},
     [](int directory, const char* name, int flags, mode_t mode) { return openat(directory, name, flags, mode); }},
    {{"close", StillCloses}, [](int descriptor) { return close(descriptor); }},
    {{"fstat"}, [](int descriptor, struct stat* status) { return fstat(descriptor, status); }},
    {{"readlinkat"},
     [](int descriptor, char* buffer, size_t size) { return readlinkat(descriptor, "", buffer, size); }},
    {{"getxattr"}, ReadAccessList},
    {{"mkdirat"}, [](int directory, const char* name, mode_t mode) { return mkdirat(directory, name, mode); }},
    {{"faccessat"},
     [](int directory, const char* name, int mode) { return faccessat(directory, name, mode, AT_EACCESS); }},
    {{"getcwd"}, [](char* buffer, size_t size) { return getcwd(buffer, size); }},
    {{"write"}, [](int descriptor, const void* bytes, size_t count) { return write(descriptor, bytes, count); }},
    {{"write"},
     [](int descriptor, const void* bytes, size_t count) { return write(descriptor, bytes, count); }},
    {{"read"}, [](int descriptor, void* buffer, size_t count) { return read(descriptor, buffer, count); }},
    {{"flock"}, [](int descriptor, int operation) { return flock(descriptor, operation); }},
    {{"getdents64"},
     [](int descriptor, void* buffer, size_t size) {
       return static_cast<ssize_t>(syscall(SYS_getdents64, descriptor, buffer, size));
     }},
    {{"setfsuid"}, JudgeFilesAs},
    {{"setresuid"}, BecomeForGood},
    {{"pipe2"}, [](int descriptors[2]) { return pipe2(descriptors, O_CLOEXEC); }},
    {{"fcntl"},
     [](int descriptor, size_t bytes) {
       fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(bytes));
       return fcntl(descriptor, F_SETFL, O_NONBLOCK);
     }},
    {{"fork"}, [] { return fork(); }},
    {{"setpgid"}, [] { return setpgid(0, 0); }},
    {{"dup2"}, [](int descriptor, int into) { return dup2(descriptor, into); }},
    {{"prctl"}, EndWithParent},
    {{"fchdir"}, [](int directory) { return fchdir(directory); }},
    {{"execvp"}, [](const char* program, char* const* arguments) { return execvp(program, arguments); }},
    {{"pidfd_open"},
     [](pid_t process) { return static_cast<int>(syscall(SYS_pidfd_open, process, 0)); }},
    {{"poll"}, [](pollfd* handles, nfds_t count, int milliseconds) { return poll(handles, count, milliseconds); }},
    {{"waitid"},
     [](pid_t process, siginfo_t* info, int options) { return waitid(P_PID, static_cast<id_t>(process), info, options); }},
    {{"kill"}, [](pid_t group, int signal) { return kill(-group, signal); }},
    {{"prctl"}, [] { return prctl(PR_SET_CHILD_SUBREAPER, 1); }},
    {{"kill"},
     [](pid_t process) {
       // A child not yet reaped: its number is its own.
       kill(process, SIGKILL);
       return waitpid(process, nullptr, 0) == process ? 0 : -1;
     }},
    {{"signalfd"}, [](const sigset_t* signals) { return signalfd(-1, signals, SFD_CLOEXEC | SFD_NONBLOCK); }},
    {{"sigprocmask"},
     [](int how, const sigset_t* signals, sigset_t* was) { return sigprocmask(how, signals, was); }},
    {{"sigaction"},
     [] {
       struct sigaction standard = {};
       standard.sa_handler = SIG_DFL;
       return sigaction(SIGCHLD, &standard, nullptr);
     }},
};

NightSystemCalls NightCalls = SystemNightCalls;
