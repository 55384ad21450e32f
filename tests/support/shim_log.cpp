/*
 * Runs the program under a preloaded library and steers that library through environment
 * variables. LoggedOperations has it write a log and parses it, FirstOperation picks an index out
 * of the result, and RunPausedAt takes such an index to hold another run there. An index carries
 * over only if both runs are given the same work.
 */
#include "support/shim_log.hpp"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

std::vector<ShimOperation> LoggedOperations(const std::vector<std::string>& arguments,
                                            const std::string& directory) {
  ScratchDirectory logs;
  std::string log = logs.PathOf("operations.log");
  RunKelvor(arguments, {directory, {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SHIM_LOG=" + log}});
  std::vector<ShimOperation> operations;
  std::istringstream lines(ReadWholeFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    ShimOperation operation;
    fields >> operation.Index >> operation.Kind >> operation.Detail;
    operations.push_back(operation);
  }
  return operations;
}

long FirstOperation(const std::vector<ShimOperation>& operations, const std::string& kind,
                    const std::string& detail) {
  for (const ShimOperation& operation : operations) {
    // An empty `detail` is found in every string, so the default matches on kind alone.
    if (operation.Kind == kind && operation.Detail.find(detail) != std::string::npos) return operation.Index;
  }
  return 0;
}

ProgramRun RunPausedAt(const std::vector<std::string>& arguments, const std::string& directory, long at,
                       const std::string& pauseFile, const std::function<void()>& whilePaused) {
  ProgramRun run;
  std::thread running([&] {
    run = RunKelvor(arguments, {directory,
                                {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT_AT=" + std::to_string(at),
                                 "KELVOR_PAUSE_FILE=" + pauseFile}});
  });
  for (int waited = 0; waited < 1000 && !std::filesystem::exists(pauseFile); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  whilePaused();
  // Must come before the join, since a run still held would never end. The thread fills `run`,
  // which may be read only after the join.
  std::filesystem::remove(pauseFile);
  running.join();
  return run;
}
