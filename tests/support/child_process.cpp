/*
 * Ties a forked child to the test by a pipe: the body's return value becomes the exit status, one
 * byte on the pipe means ready, and end of file means it ended without saying so. Once a wait has
 * collected the child, `reaped_` keeps the destructor from signalling an id that may since belong
 * to another process.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

int StatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ChildProcess::ChildProcess(const std::function<int(int readyDescriptor)>& body) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  id_ = fork();
  if (id_ < 0) throw std::runtime_error("fork");
  if (id_ == 0) {
    close(ready[0]);
    // _exit skips the exit handlers and unflushed stdio buffers that the fork copied from the test
    // program.
    _exit(body(ready[1]));
  }
  // While the parent held a write end, AwaitReady would never see end of file from a child that
  // died silently.
  close(ready[1]);
  ready_ = ready[0];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill(id_, SIGKILL);
    Wait();
  }
  close(ready_);
}

bool ChildProcess::AwaitReady() {
  char byte = 0;
  ssize_t got;
  while ((got = read(ready_, &byte, 1)) < 0 && errno == EINTR) {
  }
  return got == 1;
}

int ChildProcess::Wait() {
  int status = 0;
  while (waitpid(id_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return StatusOf(status);
}

bool ChildProcess::Stop() {
  kill(id_, SIGSTOP);
  int status = 0;
  while (waitpid(id_, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) return true;
  reaped_ = true;
  return false;
}

void ChildProcess::Continue() { kill(id_, SIGCONT); }

void SignalReady(int readyDescriptor) {
  char byte = 1;
  while (write(readyDescriptor, &byte, 1) < 0 && errno == EINTR) {
  }
}
