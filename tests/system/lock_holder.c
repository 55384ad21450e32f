/* Another program's record lock on a game, as fcntl(2) takes one: the whole
 * file, exclusive, held until the program is ended. Touches READY once held.
 * Usage: lock_holder FILE READY */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: lock_holder FILE READY\n");
    return 2;
  }
  int file = open(argv[1], O_RDWR);
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (file < 0 || fcntl(file, F_SETLK, &whole) != 0) {
    perror(argv[1]);
    return 1;
  }
  int ready = open(argv[2], O_WRONLY | O_CREAT, 0644);
  if (ready < 0) {
    perror(argv[2]);
    return 1;
  }
  close(ready);
  pause();
  return 0;
}
