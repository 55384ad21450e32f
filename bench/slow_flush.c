/* Preloaded into a benchmark run: every flush to the disk takes 5 ms more,
 * as on a Raspberry Pi's SD card. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>

int fsync(int descriptor) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  usleep(5000);
  return real(descriptor);
}

int fdatasync(int descriptor) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  usleep(5000);
  return real(descriptor);
}
