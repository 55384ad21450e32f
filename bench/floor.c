/* The floor for `kelvor 0`: the same system calls on the same files with no
 * program around them. The game directory is opened once; for every game 1
 * to 255: the look-up and lock (open, fstat, flock, a record lock), one read
 * and a look at the file after it; the save (access, at the first save a
 * listing of the directory and a look for its default access list, an
 * exclusive create and its lock, fchown, fchmod, a list of the attributes,
 * one write, fsync, a look at the game's name, rename, two closes); and at
 * the end one sync of the directory. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static char contents[1 << 16];
static char entries[32768];
static char names[65536];

static int Lock(int descriptor) {
  struct flock records = {.l_type = F_RDLCK, .l_whence = SEEK_SET};
  return flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fcntl(descriptor, F_OFD_SETLK, &records) == 0 ? 0 : -1;
}

/* The game's length, -1 when it is not there. */
static long Load(int directory, const char* name, int* game, struct stat* status) {
  *game = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*game < 0 || fstat(*game, status) != 0 || Lock(*game) != 0) return -1;
  long length = pread(*game, contents, sizeof contents, 0);
  return fstat(*game, status) == 0 ? length : -1;
}

static void ClearDirectory(int directory) {
  int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (getdents64(listing, entries, sizeof entries) > 0) {
  }
  close(listing);
  fgetxattr(directory, "system.posix_acl_default", NULL, 0);
}

static int Save(int directory, const char* name, int game, const struct stat* loaded, long length) {
  char replacement[64];
  struct stat now;
  if (faccessat(directory, name, W_OK, AT_EACCESS) != 0) return -1;
  snprintf(replacement, sizeof replacement, ".%s.floor-%06d", name, (int)getpid() % 1000000);
  int descriptor = openat(directory, replacement, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (descriptor < 0 || flock(descriptor, LOCK_EX | LOCK_NB) != 0) return -1;
  if (fchown(descriptor, loaded->st_uid, loaded->st_gid) != 0 || fchmod(descriptor, loaded->st_mode & 07777) != 0 ||
      flistxattr(game, names, sizeof names) < 0) {
    return -1;
  }
  if (write(descriptor, contents, (size_t)length) != length || fsync(descriptor) != 0 ||
      fstatat(directory, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || renameat(directory, replacement, directory, name) != 0)
    return -1;
  close(descriptor);
  return close(game);
}

int main(void) {
  int directory = open(".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  struct stat status;
  if (directory < 0 || fstat(directory, &status) != 0) return 1;
  int cleared = 0;
  for (int game = 1; game <= 255; ++game) {
    char name[16];
    snprintf(name, sizeof name, game < 10 ? "WAR0%d.DAT" : "WAR%d.DAT", game);
    int descriptor;
    long length = Load(directory, name, &descriptor, &status);
    if (length < 0) continue;
    if (!cleared++) ClearDirectory(directory);
    if (Save(directory, name, descriptor, &status, length) != 0) {
      perror(name);
      return 1;
    }
  }
  return fsync(directory) == 0 ? 0 : 1;
}
