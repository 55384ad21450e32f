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

// The command's words, to run as the unprivileged account 65534 with no
// other groups (the tests' stand-in for a BBS account); only root may.
std::vector<std::string> AsNobody(const std::vector<std::string>& command);

// The words that start a program built for the target: its path, behind the
// emulator's words in a cross build (which has no binfmt_misc to rely on).
std::vector<std::string> TargetCommand(const std::string& program);
// Whether programs built for the target run under an emulator.
bool UnderEmulator();
// `environment` as the process that starts a program built for the target
// must be given it: under the emulator a library to preload goes to the
// emulated program alone, never to a host program on the way (a shell, the
// emulator's own loader). RunProgram applies it to its options.
std::vector<std::string> TargetEnvironment(const std::vector<std::string>& environment);

// Each word quoted for sh where it needs it.
std::string ShellWords(const std::vector<std::string>& words);
// A command line for sh that runs the built kelvor (or `program`, a copy of
// it) with `environment` entries and the given shell text of arguments.
std::string KelvorCommandLine(const std::string& arguments, const std::vector<std::string>& environment = {},
                              const std::string& program = KELVOR_BINARY);

// A folder for PATH in which `kelvor` is the built program: the build's own,
// or under an emulator a script made in `scratch` that starts it through
// the emulator, for a host shell to find.
std::string FolderWithKelvor(const std::string& scratch);

// Runs the built kelvor with the given arguments.
ProgramRun RunKelvor(const std::vector<std::string>& arguments, const ProgramOptions& options = {});
