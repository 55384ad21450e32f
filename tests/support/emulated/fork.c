// Linked into the test programs of an emulated target only. Under qemu-user
// on some host kernels the C library's fork leaves a child that hangs (arm64)
// or crashes (armhf) before it returns, while the bare system call gives a
// sound child. The tests' programs are single-threaded when they fork, so
// the C library's own work around fork (its locks, the fork handlers, the
// thread id it caches) is not needed in the child.
#define _GNU_SOURCE
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

pid_t fork(void) {
#if defined(__s390__)
  // s390's clone takes the new stack before the flags.
  return (pid_t)syscall(SYS_clone, 0, SIGCHLD, NULL, NULL, NULL);
#else
  return (pid_t)syscall(SYS_clone, SIGCHLD, 0, NULL, NULL, NULL);
#endif
}
