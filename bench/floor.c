/* The floor for `kelvor 0`: the same system calls on the same files with no
 * program around them. For every game 1 to 255: the probe (open, fstat,
 * close); the load (open, fstat, 128-byte reads, close); the save (lstat,
 * access, exclusive create, fchown, fchmod, 128-byte writes of the same
 * bytes, fsync, close, rename, directory open, fsync, close). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static char contents[1 << 16];

static int Probe(const char* name) {
  struct stat status;
  int descriptor = open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  int isFile = fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode);
  close(descriptor);
  return isFile;
}

static long Load(const char* name) {
  struct stat status;
  long length = 0;
  int descriptor = open(name, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0 || fstat(descriptor, &status) != 0) return -1;
  for (ssize_t got;
       length + 128 <= (long)sizeof contents && (got = read(descriptor, contents + length, 128)) > 0;) {
    length += got;
  }
  close(descriptor);
  return length;
}

static int Save(const char* name, long length) {
  struct stat status;
  char replacement[64];
  if (lstat(name, &status) != 0 || faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return -1;
  snprintf(replacement, sizeof replacement, ".%s.floor-%06d", name, (int)getpid() % 1000000);
  int descriptor = open(replacement, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) return -1;
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0 ||
      fchmod(descriptor, status.st_mode & 07777) != 0) {
    return -1;
  }
  for (long at = 0; at < length; at += 128) {
    size_t count = length - at < 128 ? (size_t)(length - at) : 128;
    if (write(descriptor, contents + at, count) != (ssize_t)count) return -1;
  }
  if (fsync(descriptor) != 0 || close(descriptor) != 0 || rename(replacement, name) != 0) return -1;
  int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || fsync(directory) != 0) return -1;
  return close(directory);
}

int main(void) {
  for (int game = 1; game <= 255; ++game) {
    char name[16];
    snprintf(name, sizeof name, game < 10 ? "WAR0%d.DAT" : "WAR%d.DAT", game);
    if (!Probe(name)) continue;
    long length = Load(name);
    if (length < 0 || Save(name, length) != 0) {
      perror(name);
      return 1;
    }
  }
  return 0;
}
