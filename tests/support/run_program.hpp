#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs a command to its end in a directory, in a session of its own (so it
// has no controlling terminal and the console text arrives on standard
// error), and captures both output streams.
struct ProgramRun {
  int Status = -1;  // the exit status, or 128 + the signal that ended it
  std::string Out;
  std::string Err;
};

struct ProgramOptions {
  std::string Directory = ".";
  std::vector<std::string> Environment;  // extra NAME=value entries
  // Sent to the program this long after it was started, unless it has ended; 0: none.
  int Signal = 0;
  std::chrono::nanoseconds SignalAfter{0};
};

ProgramRun RunProgram(const std::vector<std::string>& command, const ProgramOptions& options = {});

// Runs the built kelvor with the given arguments.
ProgramRun RunKelvor(const std::vector<std::string>& arguments, const ProgramOptions& options = {});
