#pragma once

#include <string>
#include <vector>

#include "support/run_program.hpp"

// The run ended with run-time error `number`: its status, and on standard
// output the one report line "Runtime error NNN at name.cpp:LINE." and CR LF.
void ExpectReport(const ProgramRun& run, int number);

// Whether the run ended as the program ends: done (status 0, nothing on
// standard output) or with a run-time error and its report, not by a signal.
bool EndedByItself(const ProgramRun& run);

// The console's lines, however their ends are written (CR LF, LF, a CR
// alone), empty ones left out.
std::vector<std::string> ConsoleLines(const std::string& console);

// The run ended with run-time error `number` and told it in words: its last
// console line is "subject: ... (error N)".
void ExpectTold(const ProgramRun& run, const std::string& subject, int number);
