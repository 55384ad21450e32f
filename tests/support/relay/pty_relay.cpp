// A slow link between a terminal and a program: the program runs on a
// pseudo-terminal of its own, and all the terminal sends it (the keys typed,
// the replies to its questions) arrives a fixed delay late, in order. What
// the program writes reaches the terminal at once.
//
//   pty_relay DELAY_MS COMMAND [ARGUMENT...]
//
// Ends with the command's exit status once every process on the program's
// side has let go of its terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>

namespace {

struct InFlight {
  long long DueMs;
  std::string Bytes;
};

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

bool WriteAll(int descriptor, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

int OpenPseudoTerminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pty_relay: pseudo-terminal");
    std::exit(2);
  }
  return master;
}

// In the child: a session of its own whose controlling terminal is the
// pseudo-terminal's other side, with the kernel's default modes.
[[noreturn]] void RunOnPseudoTerminal(int master, char** command) {
  setsid();
  int terminal = open(ptsname(master), O_RDWR);
  if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
  for (int standard = 0; standard <= 2; ++standard) dup2(terminal, standard);
  if (terminal > 2) close(terminal);
  execvp(command[0], command);
  _exit(127);
}

// Keys and replies travel late; the program's output does not.
void Relay(int master, int delayMs) {
  std::deque<InFlight> inFlight;
  bool terminalOpen = true;
  for (;;) {
    int timeout = -1;
    if (!inFlight.empty()) timeout = static_cast<int>(std::max(0LL, inFlight.front().DueMs - NowMs()));
    pollfd ends[2] = {{master, POLLIN, 0}, {terminalOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(ends, 2, timeout) < 0 && errno != EINTR) return;
    char buffer[4096];
    if (ends[0].revents != 0) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0 && errno != EINTR) return;  // every process let go of the terminal
      if (got > 0) WriteAll(STDOUT_FILENO, std::string(buffer, static_cast<size_t>(got)));
    }
    if (ends[1].revents != 0) {
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got > 0) inFlight.push_back({NowMs() + delayMs, std::string(buffer, static_cast<size_t>(got))});
      else if (errno != EINTR) terminalOpen = false;
    }
    while (!inFlight.empty() && inFlight.front().DueMs <= NowMs()) {
      WriteAll(master, inFlight.front().Bytes);
      inFlight.pop_front();
    }
  }
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount < 3) {
    std::fprintf(stderr, "usage: pty_relay DELAY_MS COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int delayMs = std::atoi(arguments[1]);
  int master = OpenPseudoTerminal();
  winsize size;
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
  // The outer terminal passes every key on as it is; the inner one edits
  // lines and echoes, as the program's own terminal would.
  termios outer;
  const bool outerIsTerminal = tcgetattr(STDIN_FILENO, &outer) == 0;
  if (outerIsTerminal) {
    termios raw = outer;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) RunOnPseudoTerminal(master, arguments + 2);
  Relay(master, delayMs);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (outerIsTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &outer);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
