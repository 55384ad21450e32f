#include "host/posix/output.hpp"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "host/signals.hpp"
#include "host/posix/break_signals.hpp"

namespace {

enum class Room { Ready, Full, Interrupted };
enum class Waiting { UntilBreak, Never };

// Standard error is shared with the shell and others and is blocking, and
// it stays so. Writes go in chunks that cannot wait once ppoll has found
// room: a pipe then takes PIPE_BUF bytes, and a serial terminal, whose
// driver then holds fewer than 256, takes 256 with the returns its line ends
// gain. A pseudo-terminal may report room for less, and another writer may
// take the room first: such a chunk waits inside write until the reader
// takes more, and a break is acted on only once it returns.
constexpr size_t ChunkBytes = 256;

// With a break pending, or no wait allowed, only a look. The break signals,
// blocked outside, reach the program only inside ppoll: one that comes while
// it waits ends the wait, none can slip in just before it.
Room WaitForRoom(int descriptor, const sigset_t& unblocked, Waiting waiting) {
  pollfd output = {descriptor, POLLOUT, 0};
  const timespec noWait = {0, 0};
  const bool look = waiting == Waiting::Never || BreakSignalPending();
  int ready = ppoll(&output, 1, look ? &noWait : nullptr, &unblocked);
  if (ready > 0) return Room::Ready;
  if (ready < 0 && errno == EINTR) return Room::Interrupted;
  return Room::Full;  // or no wait is possible at all: the output is given up
}

// A run has games in hand and must end: SIGTTOU is held while it writes, so
// a terminal set to stop background writers (tostop) lets the write through
// instead of stopping the process.
OutputEnd Write(int descriptor, std::string_view bytes, Waiting waiting) {
  sigset_t held = BreakSignalSet();
  sigaddset(&held, SIGTTOU);
  sigset_t outside;
  sigprocmask(SIG_BLOCK, &held, &outside);
  sigset_t inWait = outside;
  sigaddset(&inWait, SIGTTOU);
  OutputEnd end = OutputEnd::Done;
  while (!bytes.empty()) {
    Room room = WaitForRoom(descriptor, inWait, waiting);
    if (room == Room::Interrupted) continue;
    if (room == Room::Full) {
      if (BreakSignalPending()) end = OutputEnd::CutByBreak;
      break;
    }
    ssize_t written = write(descriptor, bytes.data(), std::min(bytes.size(), ChunkBytes));
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) break;  // a vanished reader must not stop the work on the games
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  return end;
}

}  // namespace

OutputEnd WriteOutput(int descriptor, std::string_view bytes) {
  return Write(descriptor, bytes, Waiting::UntilBreak);
}

void WriteOutputWithoutWaiting(int descriptor, std::string_view bytes) {
  Write(descriptor, bytes, Waiting::Never);
}
