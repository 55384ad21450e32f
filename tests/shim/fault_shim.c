/* Preloaded into the built kelvor by the tests: counts the file operations
 * on game files (names starting "WAR" or ".WAR", the descriptors opened on
 * them, and directories opened to be synced) and, at the k-th one, makes it
 * fail or raises a signal. The product itself has no test switch. Counted:
 * open, openat, read, pread, write, fsync, fdatasync, close, fstat, fstatat,
 * lstat, readlink, readlinkat, faccessat, fchmod, fchown, rename, renameat,
 * unlink, unlinkat, flock, fcntl locks, the f*xattr calls and getdents64.
 *
 *   KELVOR_FAULT_AT=k        1-based index of the operation to act on
 *   KELVOR_FAULT=name        ENOSPC EIO EACCES EROFS EDQUOT EINTR EPERM EMFILE ENOENT
 *                            ENOTDIR EBUSY EFBIG ENXIO EINVAL ENOSYS, or SHORT (a write does half)
 *   KELVOR_FAULT_PERSIST=1   fail every operation from the k-th on
 *   KELVOR_FAULT_ONLY=kind   act only on operations of that kind ("rename", ...)
 *   KELVOR_RENAME_REMOVES=1  a rename failed removes its target first, as the
 *                            cifs client does when a share refuses to replace
 *                            an open file (the file lives on while it is open)
 *   KELVOR_SIGNAL=n          raise signal n before the k-th operation instead
 *   KELVOR_PAUSE_FILE=path   before the k-th operation, create `path` and wait
 *                            (10 s at most) until the test removes it
 *   KELVOR_SHIM_LOG=path     append one line per counted operation
 *   KELVOR_RAISE_AFTER_DEFAULT=n  raise signal n right after a sigaction call
 *                            puts its disposition back to the default
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <dirent.h>
#include <unistd.h>

#define TRACKED_LIMIT 1024

static int tracked[TRACKED_LIMIT];
static long operations;
static long actAt = -1;
static int faultErrno;
static int shortWrite;
static int persist;
static int signalNumber;
static const char* pauseFile;
static const char* onlyKind;
static int renameRemoves;
static int configured;

static void Configure(void) {
  if (configured) return;
  configured = 1;
  const char* at = getenv("KELVOR_FAULT_AT");
  if (at != NULL) actAt = atol(at);
  const char* fault = getenv("KELVOR_FAULT");
  if (fault != NULL) {
    static const struct { const char* Name; int Errno; } names[] = {
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}, {"EROFS", EROFS},
        {"EDQUOT", EDQUOT}, {"EINTR", EINTR}, {"EPERM", EPERM}, {"EMFILE", EMFILE}, {"ENOENT", ENOENT},
        {"ENOTDIR", ENOTDIR}, {"EBUSY", EBUSY}, {"EFBIG", EFBIG}, {"ENXIO", ENXIO}, {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
      if (strcmp(fault, names[i].Name) == 0) faultErrno = names[i].Errno;
    shortWrite = strcmp(fault, "SHORT") == 0;
  }
  persist = getenv("KELVOR_FAULT_PERSIST") != NULL;
  const char* signalText = getenv("KELVOR_SIGNAL");
  if (signalText != NULL) signalNumber = atoi(signalText);
  pauseFile = getenv("KELVOR_PAUSE_FILE");
  onlyKind = getenv("KELVOR_FAULT_ONLY");
  renameRemoves = getenv("KELVOR_RENAME_REMOVES") != NULL;
}

// Called from inside Count, so nothing here may be counted itself, or the numbering would shift
// and Count would call itself again.
static void Log(const char* what, const char* detail) {
  const char* path = getenv("KELVOR_SHIM_LOG");
  if (path == NULL) return;
  static int (*realOpen)(const char*, int, ...);
  // The next definition after this library's own, so opening the log goes past the wrapper and is
  // not counted, whatever the log is called.
  if (realOpen == NULL) realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  // The log is opened afresh for each line; O_APPEND puts the line after those already there, and
  // O_CLOEXEC keeps the descriptor from a program started meanwhile.
  int descriptor = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor < 0) return;
  char line[512];
  int length = snprintf(line, sizeof line, "%ld %s %s\n", operations, what, detail);
  // The log's descriptor was never tracked, so this write and the close below pass through the
  // wrappers uncounted.
  ssize_t ignored = write(descriptor, line, (size_t)length);
  (void)ignored;
  close(descriptor);
}

/* Lets a test act from outside (type a key, say) while the program waits. */
static void Pause(void) {
  static int (*realOpen)(const char*, int, ...);
  if (realOpen == NULL) realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  // The file's appearance tells the test that the program has reached the k-th operation; its
  // removal is the answer. The real open keeps this step out of the count.
  int descriptor = realOpen(pauseFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor >= 0) close(descriptor);
  // 1000 waits of 10 ms make the 10 s limit, after which the program goes on even if the file is
  // still there. The shim does not wrap access, so polling adds nothing to the count.
  for (int waited = 0; waited < 1000 && access(pauseFile, F_OK) == 0; ++waited) usleep(10000);
}

/* Counts one operation; answers the errno to fail it with, 0 to let it run,
 * or -1 for a short write. */
static int Count(const char* what, const char* detail) {
  Configure();
  ++operations;
  Log(what, detail);
  int acting = actAt > 0 && (operations == actAt || (persist && operations > actAt));
  if (!acting || (onlyKind != NULL && strcmp(what, onlyKind) != 0)) return 0;
  if (pauseFile != NULL) {
    if (operations == actAt) Pause();
    return 0;
  }
  if (signalNumber != 0) {
    if (operations == actAt) raise(signalNumber);
    return 0;
  }
  if (shortWrite) return -1;
  return faultErrno;
}

// Looks at the last path component alone and minds the case: "games/WAR07.DAT" matches,
// "WAR/notes" and "war07.dat" do not.
static int IsGameName(const char* path) {
  const char* base = strrchr(path, '/');
  base = base != NULL ? base + 1 : path;
  return strncmp(base, "WAR", 3) == 0 || strncmp(base, ".WAR", 4) == 0;
}

// Uses stat, which the shim does not wrap, so the question itself is not counted.
static int IsDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode) && !IsGameName(path);
}

static int IsTracked(int descriptor) {
  return descriptor >= 0 && descriptor < TRACKED_LIMIT && tracked[descriptor];
}

// Ignores numbers outside the table, among them the -1 of a failed open, so callers need not check
// first.
static void Track(int descriptor, int on) {
  if (descriptor >= 0 && descriptor < TRACKED_LIMIT) tracked[descriptor] = on;
}

// Declares a static pointer with the wrapped function's own type and fills it on first use with
// the next definition in the load order. Calling the plain name instead would come back to the
// wrapper. It expands to a declaration and a statement, so it belongs at the start of a function
// body, not under an unbraced if.
#define REAL(name) \
  static __typeof__(&name) real_##name; \
  if (real_##name == NULL) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int OpenCommon(int (*realOpenAt)(int, const char*, int, ...), int directory, const char* path,
                      int flags, mode_t mode) {
  int counted = IsGameName(path) || IsDirectory(path);
  if (counted) {
    // Counted before the real call, so an open made to fail has neither created nor truncated the
    // file.
    int fault = Count("open", path);
    if (fault > 0) {
      errno = fault;
      return -1;
    }
  }
  int descriptor = realOpenAt(directory, path, flags, mode);
  // From here on the descriptor alone marks the file as counted; read, write, fsync and the rest
  // never see its path.
  if (counted) Track(descriptor, 1);
  return descriptor;
}

static mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(arguments, int) : 0;
}

int openat(int directory, const char* path, int flags, ...) {
  REAL(openat);
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenCommon(real_openat, directory, path, flags, mode);
}

// Goes through the real openat with AT_FDCWD, which resolves a relative path from the current
// directory just as open does, so both entry points share one path.
int open(const char* path, int flags, ...) {
  REAL(openat);
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenCommon(real_openat, AT_FDCWD, path, flags, mode);
}

// Code built for large files calls the names ending in 64; the aliases bring those calls into the
// same count.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int directory, const char* path, int flags, ...) __attribute__((alias("openat")));

ssize_t read(int descriptor, void* buffer, size_t size) {
  REAL(read);
  if (IsTracked(descriptor)) {
    int fault = Count("read", "");
    if (fault > 0) {
      errno = fault;
      return -1;
    }
  }
  return real_read(descriptor, buffer, size);
}

ssize_t write(int descriptor, const void* bytes, size_t size) {
  REAL(write);
  if (IsTracked(descriptor)) {
    int fault = Count("write", "");
    if (fault > 0) {
      errno = fault;
      return -1;
    }
    // Half the bytes, rounded down: a write of 9 passes on 4 and returns 4, leaving the caller to
    // write the rest. An empty write has nothing to halve and runs unchanged.
    if (fault < 0 && size > 0) return real_write(descriptor, bytes, size / 2);
  }
  return real_write(descriptor, bytes, size);
}

// The common step of the wrappers below: answers 1 with errno set when the call must fail, else 0.
// An operation that is not counted returns before Count and so does not move the index.
static int FailOr(const char* what, const char* detail, int counted) {
  if (!counted) return 0;
  int fault = Count(what, detail);
  if (fault > 0) errno = fault;
  return fault > 0;
}

int fsync(int descriptor) {
  REAL(fsync);
  if (FailOr("fsync", "", IsTracked(descriptor))) return -1;
  return real_fsync(descriptor);
}

int fdatasync(int descriptor) {
  REAL(fdatasync);
  if (FailOr("fdatasync", "", IsTracked(descriptor))) return -1;
  return real_fdatasync(descriptor);
}

int close(int descriptor) {
  REAL(close);
  // Read before the slot is cleared, or no close would ever be counted. The slot must be cleared
  // because the system hands the same number to a later open, perhaps of an unrelated file.
  int counted = IsTracked(descriptor);
  Track(descriptor, 0);
  if (FailOr("close", "", counted)) {
    real_close(descriptor); /* the descriptor is gone either way, as on Linux */
    return -1;
  }
  return real_close(descriptor);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  // One rename is one operation even when both names are game names. The log shows the
  // destination.
  if (FailOr("rename", to, IsGameName(from) || IsGameName(to))) return -1;
  return real_rename(from, to);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  REAL(renameat);
  REAL(unlinkat);
  if (FailOr("rename", to, IsGameName(from) || IsGameName(to))) {
    int refused = errno;
    if (renameRemoves) real_unlinkat(toDirectory, to, 0);
    errno = refused;
    return -1;
  }
  return real_renameat(fromDirectory, from, toDirectory, to);
}

int unlink(const char* path) {
  REAL(unlink);
  if (FailOr("unlink", path, IsGameName(path))) return -1;
  return real_unlink(path);
}

int unlinkat(int directory, const char* path, int flags) {
  REAL(unlinkat);
  if (FailOr("unlink", path, IsGameName(path))) return -1;
  return real_unlinkat(directory, path, flags);
}

int fchmod(int descriptor, mode_t mode) {
  REAL(fchmod);
  if (FailOr("fchmod", "", IsTracked(descriptor))) return -1;
  return real_fchmod(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  REAL(fchown);
  if (FailOr("fchown", "", IsTracked(descriptor))) return -1;
  return real_fchown(descriptor, owner, group);
}

int fstat(int descriptor, struct stat* status) {
  // The path is not known here, so the log line ends after the operation's name.
  REAL(fstat);
  if (FailOr("fstat", "", IsTracked(descriptor))) return -1;
  return real_fstat(descriptor, status);
}

// What a 32-bit target's program, built with 64-bit file offsets, calls.
int fstat64(int descriptor, struct stat64* status) {
  REAL(fstat64);
  if (FailOr("fstat", "", IsTracked(descriptor))) return -1;
  return real_fstat64(descriptor, status);
}

// And with 64-bit times too: the C library's own status, handed on as it is.
int __fstat64_time64(int descriptor, void* status) {
  REAL(__fstat64_time64);
  if (FailOr("fstat", "", IsTracked(descriptor))) return -1;
  return real___fstat64_time64(descriptor, status);
}

int lstat(const char* path, struct stat* status) {
  REAL(lstat);
  if (FailOr("lstat", path, IsGameName(path))) return -1;
  return real_lstat(path, status);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  REAL(readlink);
  if (FailOr("readlink", path, IsGameName(path))) return -1;
  return real_readlink(path, buffer, size);
}

int faccessat(int directory, const char* path, int mode, int flags) {
  REAL(faccessat);
  if (FailOr("access", path, IsGameName(path))) return -1;
  return real_faccessat(directory, path, mode, flags);
}

// Takes the 64-bit offset so that pread and pread64 can share it. It counts and logs as "read", in
// one sequence with plain reads.
static ssize_t PreadCommon(int descriptor, void* buffer, size_t size, off64_t offset) {
  REAL(pread64);
  if (FailOr("read", "", IsTracked(descriptor))) return -1;
  return real_pread64(descriptor, buffer, size, offset);
}

ssize_t pread(int descriptor, void* buffer, size_t size, off_t offset) {
  return PreadCommon(descriptor, buffer, size, offset);
}

ssize_t pread64(int descriptor, void* buffer, size_t size, off64_t offset) {
  return PreadCommon(descriptor, buffer, size, offset);
}

// An empty name is the descriptor's own file.
static int FstatatFails(int directory, const char* path) {
  // With an empty path, the descriptor passed as the directory decides, and the call is logged as
  // "fstat" like a direct one; with a name, the name decides.
  int counted = path[0] == '\0' ? IsTracked(directory) : IsGameName(path);
  return FailOr(path[0] == '\0' ? "fstat" : "fstatat", path, counted);
}

int fstatat(int directory, const char* path, struct stat* status, int flags) {
  REAL(fstatat);
  if (FstatatFails(directory, path)) return -1;
  return real_fstatat(directory, path, status, flags);
}

int fstatat64(int directory, const char* path, struct stat64* status, int flags) {
  REAL(fstatat64);
  if (FstatatFails(directory, path)) return -1;
  return real_fstatat64(directory, path, status, flags);
}

int __fstatat64_time64(int directory, const char* path, void* status, int flags) {
  REAL(__fstatat64_time64);
  if (FstatatFails(directory, path)) return -1;
  return real___fstatat64_time64(directory, path, status, flags);
}

ssize_t readlinkat(int directory, const char* path, char* buffer, size_t size) {
  REAL(readlinkat);
  // The same rule as in FstatatFails: an empty path means the link that the descriptor itself
  // refers to.
  int counted = path[0] == '\0' ? IsTracked(directory) : IsGameName(path);
  if (FailOr("readlink", path, counted)) return -1;
  return real_readlinkat(directory, path, buffer, size);
}

int flock(int descriptor, int operation) {
  REAL(flock);
  if (FailOr("flock", "", IsTracked(descriptor))) return -1;
  return real_flock(descriptor, operation);
}

static int FcntlCommon(int (*real)(int, int, ...), int descriptor, int command, va_list arguments) {
  void* argument = va_arg(arguments, void*);
  int isLock = command == F_OFD_SETLK || command == F_SETLK || command == F_OFD_SETLKW || command == F_SETLKW;
  if (FailOr("lock", "", isLock && IsTracked(descriptor))) return -1;
  return real(descriptor, command, argument);
}

// fcntl as each build of a program calls it: plain, with 64-bit file
// offsets on a 32-bit target, and with 64-bit times too.
#define FCNTL_ENTRY(name)                                                   \
  int name(int descriptor, int command, ...) {                              \
    REAL(name);                                                             \
    va_list arguments;                                                      \
    va_start(arguments, command);                                           \
    int result = FcntlCommon(real_##name, descriptor, command, arguments);  \
    va_end(arguments);                                                      \
    return result;                                                          \
  }

FCNTL_ENTRY(fcntl)
FCNTL_ENTRY(fcntl64)
FCNTL_ENTRY(__fcntl_time64)

ssize_t flistxattr(int descriptor, char* names, size_t size) {
  REAL(flistxattr);
  if (FailOr("listxattr", "", IsTracked(descriptor))) return -1;
  return real_flistxattr(descriptor, names, size);
}

ssize_t fgetxattr(int descriptor, const char* name, void* value, size_t size) {
  REAL(fgetxattr);
  // Each attribute read is an operation of its own, with its name in the log, so a test can pick
  // out a single attribute by index.
  if (FailOr("getxattr", name, IsTracked(descriptor))) return -1;
  return real_fgetxattr(descriptor, name, value, size);
}

int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
  REAL(fsetxattr);
  if (FailOr("setxattr", name, IsTracked(descriptor))) return -1;
  return real_fsetxattr(descriptor, name, value, size, flags);
}

int fremovexattr(int descriptor, const char* name) {
  REAL(fremovexattr);
  if (FailOr("removexattr", name, IsTracked(descriptor))) return -1;
  return real_fremovexattr(descriptor, name);
}

ssize_t getdents64(int descriptor, void* buffer, size_t size) {
  REAL(getdents64);
  // Applies to directories too, since OpenCommon tracks a descriptor opened on one.
  if (FailOr("getdents", "", IsTracked(descriptor))) return -1;
  return real_getdents64(descriptor, buffer, size);
}

/* A signal that comes just as the program puts a disposition back. */
int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  REAL(sigaction);
  // The real call comes first, so the signal raised below meets the disposition just installed,
  // not the program's former handler. This wrapper is outside the count and ignores
  // KELVOR_FAULT_AT.
  int result = real_sigaction(signal, action, old);
  const char* raised = getenv("KELVOR_RAISE_AFTER_DEFAULT");
  // A null action only asks for the current disposition and changes nothing, so it raises no
  // signal.
  if (raised != NULL && atoi(raised) == signal && action != NULL && action->sa_handler == SIG_DFL)
    raise(signal);
  return result;
}
