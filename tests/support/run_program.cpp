#include "support/run_program.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void StartChild(const ProgramLaunch& launch, int out, int err) {
  setsid();
  int input = open("/dev/null", O_RDONLY);
  dup2(input, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (!launch.Directory.empty() && chdir(launch.Directory.c_str()) != 0) _exit(126);
  for (const std::string& setting : launch.Environment) putenv(const_cast<char*>(setting.c_str()));
  std::vector<char*> argv;
  for (const std::string& word : launch.Prefix) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(launch.Program.c_str()));
  for (const std::string& word : launch.Arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Reads both pipes to their ends, side by side, so neither can fill and stall the child.
void Collect(int out, int err, ProgramRun& run) {
  pollfd pipes[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* texts[2] = {&run.Stdout, &run.Stderr};
  int open = 2;
  while (open > 0) {
    if (poll(pipes, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char bytes[4096];
      ssize_t length = read(pipes[i].fd, bytes, sizeof bytes);
      if (length > 0) {
        texts[i]->append(bytes, static_cast<size_t>(length));
      } else {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProgramRun RunProgram(const ProgramLaunch& launch) {
  int out[2], err[2];
  ProgramRun run;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  pid_t child = fork();
  if (child == 0) StartChild(launch, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  Collect(out[0], err[0], run);
  int status = 0;
  waitpid(child, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

ProgramRun RunKelvor(std::vector<std::string> arguments, const std::string& directory) {
  ProgramLaunch launch;
  launch.Arguments = std::move(arguments);
  launch.Directory = directory;
  return RunProgram(launch);
}
