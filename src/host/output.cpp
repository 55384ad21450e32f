#include "host/output.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

#include "host/signals.hpp"

namespace {

enum class Room { Ready, Full, Interrupted };

// With a break pending only a look, otherwise a wait. The break signals,
// blocked outside, reach the program only inside ppoll: one that comes
// while it waits ends the wait, none can slip in just before it.
Room WaitForRoom(int descriptor, const sigset_t& unblocked) {
  pollfd output = {descriptor, POLLOUT, 0};
  const timespec noWait = {0, 0};
  int ready = ppoll(&output, 1, BreakSignalPending() ? &noWait : nullptr, &unblocked);
  if (ready > 0) return Room::Ready;
  if (ready < 0 && errno == EINTR) return Room::Interrupted;
  return Room::Full;  // or no wait is possible at all: the output is given up
}

}  // namespace

OutputEnd WriteOutput(int descriptor, std::string_view bytes) {
  sigset_t breaks = BreakSignalSet();
  sigset_t outside;
  sigprocmask(SIG_BLOCK, &breaks, &outside);
  OutputEnd end = OutputEnd::Done;
  while (!bytes.empty()) {
    Room room = WaitForRoom(descriptor, outside);
    if (room == Room::Interrupted) continue;
    if (room == Room::Full) {
      if (BreakSignalPending()) end = OutputEnd::CutByBreak;
      break;
    }
    // Once a pipe has room, up to PIPE_BUF bytes go without waiting.
    ssize_t written = write(descriptor, bytes.data(), std::min<size_t>(bytes.size(), PIPE_BUF));
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) break;  // a vanished reader must not stop the work on the games
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  sigprocmask(SIG_SETMASK, &outside, nullptr);
  return end;
}
