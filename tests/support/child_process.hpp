#pragma once

#include <sys/types.h>

#include <functional>

// A forked copy of the test process running `body`, whose answer is its exit
// status. The body may tell the test it is ready (a lock taken, say) through
// the descriptor it is given; it is killed and reaped when this is destroyed.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int(int readyDescriptor)>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the body said it was ready before it ended.
  bool AwaitReady();
  // Its exit status, or 128 + the signal that ended it.
  int Wait();
  // Stops it where it is; false when it had ended instead.
  bool Stop();
  void Continue();

 private:
  pid_t id_ = -1;
  int ready_ = -1;
  bool reaped_ = false;
};

// Called by a body to say it is ready.
void SignalReady(int readyDescriptor);
