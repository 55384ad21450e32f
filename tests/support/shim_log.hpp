#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/run_program.hpp"

// One file operation the fault shim counted, as its log lists it.
struct ShimOperation {
  long Index = 0;      // the value of KELVOR_FAULT_AT that acts on it
  std::string Kind;    // "open", "write", "rename", ...
  std::string Detail;  // the name it was given, if any
};

// The operations of a clean run of the built kelvor under the shim.
std::vector<ShimOperation> LoggedOperations(const std::vector<std::string>& arguments,
                                            const std::string& directory);

// The index of the first operation of `kind` whose detail holds `detail`; 0 when there is none.
long FirstOperation(const std::vector<ShimOperation>& operations, const std::string& kind,
                    const std::string& detail = "");

// Runs the built kelvor with `arguments` in `directory`, held by the shim just
// before its operation `at`: `whilePaused` looks at it there, and the run goes
// on when it returns. The shim marks the pause with `pauseFile`, which the run
// must be able to make.
ProgramRun RunPausedAt(const std::vector<std::string>& arguments, const std::string& directory, long at,
                       const std::string& pauseFile, const std::function<void()>& whilePaused);
