/*
 * Runs a command in a forked child and turns its output and end into a ProgramRun. RunProgram
 * makes the pipes and forks, ExecChild prepares the child and becomes the command, and DrainPipes
 * reads until both pipes close; only then is the child waited for. The remaining functions build
 * commands: TargetCommand and TargetEnvironment adapt them to an emulator, for direct runs and for
 * shell text alike.
 */
#include "support/run_program.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scratch_directory.hpp"

namespace {

// Never returns: the child either becomes the command or ends with 126 when the directory cannot
// be entered and 127 when the command cannot be started, as a shell reports them. The pipe ends
// passed in close on exec, while their copies on descriptors 1 and 2 stay open.
[[noreturn]] void ExecChild(const std::vector<std::string>& command, const ProgramOptions& options,
                            const std::vector<std::string>& environment, int outPipe, int errPipe) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // as a shell would start it, whatever this test blocked
  dup2(outPipe, STDOUT_FILENO);
  dup2(errPipe, STDERR_FILENO);
  int devNull = open("/dev/null", O_RDONLY);
  dup2(devNull, STDIN_FILENO);
  if (chdir(options.Directory.c_str()) != 0) _exit(126);
  // putenv keeps the pointer instead of copying the text, so the entries must live until the exec.
  for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

timespec Until(const timespec& deadline) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Both parts are joined before the sign is tested, as the nanoseconds alone may be negative.
  // From 4.9 s to 5.1 s this is 1,000,000,000 - 800,000,000, or 0.2 s. A deadline already past
  // gives 0, because ppoll refuses a negative time.
  long long left = (deadline.tv_sec - now.tv_sec) * 1'000'000'000LL + (deadline.tv_nsec - now.tv_nsec);
  if (left < 0) left = 0;
  return {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

// Reads both streams to their end, sending the planned signal on the way.
void DrainPipes(int outPipe, int errPipe, pid_t child, const ProgramOptions& options, const timespec& started,
                ProgramRun& run) {
  pollfd pipes[2] = {{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}};
  std::string* sinks[2] = {&run.Out, &run.Err};
  bool signalDue = options.Signal != 0;
  long long after = options.SignalAfter.count();
  // Nanoseconds past a full second carry over: 900,000,000 plus 300,000,000 gives one more second
  // and 200,000,000.
  timespec deadline = {started.tv_sec + static_cast<time_t>((started.tv_nsec + after) / 1'000'000'000),
                       static_cast<long>((started.tv_nsec + after) % 1'000'000'000)};
  int open = 2;
  while (open > 0) {
    timespec wait = signalDue ? Until(deadline) : timespec{};
    // Both pipes are watched together, since a child blocked on a full pipe would never finish the
    // other. Without a signal due, the wait has no limit.
    int ready = ppoll(pipes, 2, signalDue ? &wait : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0 && signalDue) {
      // The child has not been waited for yet, so its process number cannot have passed to another
      // process, even if it has already ended.
      kill(child, options.Signal);
      signalDue = false;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(pipes[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(pipes[i].fd);
        // poll skips an entry with a negative descriptor, so the other pipe can still be waited
        // for alone.
        pipes[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& command, const ProgramOptions& options) {
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const std::vector<std::string> environment = TargetEnvironment(options.Environment);
  timespec started;
  clock_gettime(CLOCK_MONOTONIC, &started);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) ExecChild(command, options, environment, out[1], err[1]);
  // The parent must let go of its write ends, or the reads in DrainPipes would never come to an
  // end of file.
  close(out[1]);
  close(err[1]);
  ProgramRun run;
  DrainPipes(out[0], err[0], child, options, started, run);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by signal 15 gives 143, as in a shell.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> TargetCommand(const std::string& program) {
  // KELVOR_EMULATOR expands to a list of words, which is empty when programs run directly;
  // UnderEmulator tests just that.
  std::vector<std::string> command = {KELVOR_EMULATOR};
  command.push_back(program);
  return command;
}

bool UnderEmulator() { return !std::vector<std::string>{KELVOR_EMULATOR}.empty(); }

// qemu-user sets QEMU_SET_ENV's entries in the emulated program's
// environment only, as its -E option does.
std::vector<std::string> TargetEnvironment(const std::vector<std::string>& environment) {
  if (!UnderEmulator()) return environment;
  std::vector<std::string> target;
  std::string guestOnly;
  for (const std::string& entry : environment) {
    if (entry.starts_with("LD_PRELOAD=")) {
      // Several preload entries are joined with commas into the one QEMU_SET_ENV value, which is
      // the separator it expects.
      guestOnly += (guestOnly.empty() ? "" : ",") + entry;
    } else {
      target.push_back(entry);
    }
  }
  if (!guestOnly.empty()) target.push_back("QEMU_SET_ENV=" + guestOnly);
  return target;
}

// A word of only these characters stays bare, so that the line can also
// stand inside a test's own single quotes.
bool IsBareWord(const std::string& word) {
  // An empty word is not bare: without quotes it would vanish from the line.
  return !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                 "_/.,:=+-@%") == std::string::npos;
}

std::string ShellWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (IsBareWord(word)) {
      line += word;
      continue;
    }
    line += '\'';
    // Nothing can be escaped inside single quotes, so a quote closes them, stands escaped and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::string KelvorCommandLine(const std::string& arguments, const std::vector<std::string>& environment,
                              const std::string& program) {
  std::string line;
  std::vector<std::string> entries = TargetEnvironment(environment);
  if (!entries.empty()) line = "env " + ShellWords(entries) + " ";
  // The arguments are added unquoted, so they may hold redirections, pipes or quotes of their own.
  return line + ShellWords(TargetCommand(program)) + (arguments.empty() ? "" : " " + arguments);
}

std::string FolderWithKelvor(const std::string& scratch) {
  if (!UnderEmulator()) return KELVOR_BUILD_DIR;
  const std::string script = scratch + "/kelvor";
  // With exec the shell is replaced, so the status and any signal are those of the command itself.
  // "$@" passes each argument on as one word, spaces included.
  WriteWholeFile(script, "#!/bin/sh\nexec " + ShellWords(TargetCommand(KELVOR_BINARY)) + " \"$@\"\n");
  chmod(script.c_str(), 0755);
  return scratch;
}

ProgramRun RunKelvor(const std::vector<std::string>& arguments, const ProgramOptions& options) {
  std::vector<std::string> command = TargetCommand(KELVOR_BINARY);
  // Each argument stays a word of its own and no shell reads it, so none needs quoting.
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, options);
}

std::vector<std::string> AsNobody(const std::vector<std::string>& command) {
  std::vector<std::string> words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  words.insert(words.end(), command.begin(), command.end());
  return words;
}
