#pragma once

#include "support/run_program.hpp"

// The run ended with run-time error `number`: its status, and on standard
// output the one report line "Runtime error NNN at name.cpp:LINE." and CR LF.
void ExpectReport(const ProgramRun& run, int number);

// Whether the run ended as the program ends: done (status 0, nothing on
// standard output) or with a run-time error and its report, not by a signal.
bool EndedByItself(const ProgramRun& run);
