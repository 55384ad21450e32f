#pragma once

#include <string_view>

#include "host/output.hpp"

// Some inputs end the program with a run-time error, which ends the process.
// A fuzzer must go on to its next input, so a target that includes this
// header links these two in place of host/process.cpp (whose object is then
// never pulled from the library): the end becomes an exception the target
// catches, and the report is dropped. The product's code is the same code.
struct ProgramEnded {
  int Status;
};

OutputEnd WriteStandardOutput(std::string_view) { return OutputEnd::Done; }

[[noreturn]] void EndProcess(int status) { throw ProgramEnded{status}; }
