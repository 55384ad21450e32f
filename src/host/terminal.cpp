/*
 * Finds a terminal to talk to, falls back to standard error, and offers the operations the console
 * needs on it. OpenTerminalDevice fills a device record, which the other functions take instead of
 * keeping state here. Asking for the cursor position combines them: modes are changed, the
 * question is written, the answer is parsed against a deadline and the modes are put back.
 */
#include "host/terminal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "host/retried.hpp"

namespace {

constexpr int CursorReportTimeLimitMs = 200;
constexpr int LargestSide = 255;

bool IsDumbTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

// Each side is judged alone: a window of 300 by 50 leaves Columns as it was and sets Rows to 50. A
// size of 0 also changes nothing.
void ReadSize(TerminalDevice& device) {
  winsize size = {};
  if (ioctl(device.Descriptor, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_col > 0 && size.ws_col <= LargestSide) device.Columns = size.ws_col;
  if (size.ws_row > 0 && size.ws_row <= LargestSide) device.Rows = size.ws_row;
}

// Reads the answer ESC [ row ; column R, byte by byte, within the time limit.
bool ReadCursorReport(int descriptor, int& column, int& row) {
  char reply[32];
  size_t length = 0;
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (length < sizeof reply - 1) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 10.900 s to 11.050 s gives 1000 - 850 = 150, which
    // leaves poll 50 ms.
    long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsedMs >= CursorReportTimeLimitMs) return false;
    pollfd waiting = {descriptor, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, so the clock alone decides when to give
    // up.
    if (poll(&waiting, 1, static_cast<int>(CursorReportTimeLimitMs - elapsedMs)) <= 0) continue;
    if (read(descriptor, &reply[length], 1) != 1) return false;
    if (reply[length++] == 'R') break;
  }
  reply[length] = '\0';
  // Keys typed ahead may stand before the report, so parsing starts at the first escape sequence.
  const char* start_of_report = std::strstr(reply, "\x1b[");
  return start_of_report != nullptr && std::sscanf(start_of_report, "\x1b[%d;%dR", &row, &column) == 2;
}

}  // namespace

TerminalDevice OpenTerminalDevice() {
  TerminalDevice device;
  // The description is ours alone, so it may be non-blocking: a write to a
  // terminal that takes no more waits in ppoll, where a break reaches it.
  device.Descriptor =
      Retried([] { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); });
  if (device.Descriptor < 0) device.Descriptor = STDERR_FILENO;
  device.IsTerminal = isatty(device.Descriptor) == 1 && !IsDumbTerminal();
  // An empty NO_COLOR counts as unset.
  const char* noColour = std::getenv("NO_COLOR");
  device.UseColour = noColour == nullptr || *noColour == '\0';
  if (device.IsTerminal) ReadSize(device);
  return device;
}

bool QueryCursorPosition(const TerminalDevice& device, int& column, int& row) {
  if (!device.IsTerminal) return false;
  termios saved;
  if (tcgetattr(device.Descriptor, &saved) != 0) return false;
  termios raw = saved;
  // The reply ends in R, not a newline, so line editing would hold it back, and echo would show it
  // on the screen.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (Retried([&] { return tcsetattr(device.Descriptor, TCSANOW, &raw); }) != 0) return false;
  WriteTerminal(device, "\x1b[6n");
  bool answered = ReadCursorReport(device.Descriptor, column, row);
  Retried([&] { return tcsetattr(device.Descriptor, TCSANOW, &saved); });
  return answered && column >= 1 && row >= 1;
}

OutputEnd WriteTerminal(const TerminalDevice& device, std::string_view bytes) {
  return WriteOutput(device.Descriptor, bytes);
}

void DiscardTerminalInput(const TerminalDevice& device) {
  // Asks isatty again instead of using IsTerminal, which is also false for a dumb terminal whose
  // typed keys still need dropping.
  if (isatty(device.Descriptor) != 1) return;
  Retried([&] { return tcflush(device.Descriptor, TCIFLUSH); });
}

void SleepMilliseconds(int milliseconds) {
  timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep leaves the remaining time in pause, so signals do not shorten the
  // sleep.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}
