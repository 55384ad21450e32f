#pragma once

#include <string>
#include <vector>

// Runs a program the way the event scheduler would: no terminal (a new
// session, standard input from /dev/null), in a given directory. With no
// terminal the console's text arrives on standard error as plain bytes.
struct ProgramLaunch {
  std::vector<std::string> Arguments;    // after the program's own name
  std::string Directory;                 // empty: the current one
  std::vector<std::string> Environment;  // "NAME=value", added to the test's own
  std::vector<std::string> Prefix;       // a command to run it through, e.g. setpriv and its options
  std::string Program = KELVOR_BINARY;
};

struct ProgramRun {
  int Status = -1;  // the exit status; 128 + the signal for a killed program
  std::string Stdout;
  std::string Stderr;
};

ProgramRun RunProgram(const ProgramLaunch& launch);

// kelvor with the given arguments in `directory`.
ProgramRun RunKelvor(std::vector<std::string> arguments, const std::string& directory);
