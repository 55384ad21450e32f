#include "support/event_script.hpp"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/game_fixture.hpp"
#include "support/game_set.hpp"

std::string PathWithKelvor(const ScratchDirectory& scratch, const std::string& kelvorFolder) {
  return "PATH=" + (kelvorFolder.empty() ? "" : kelvorFolder + ":") + FolderWithKelvor(scratch.Path()) + ":" +
         std::getenv("PATH");
}

std::string NightProgram(const ScratchDirectory& scratch) {
  if (!UnderEmulator()) return KELVOR_NIGHTLY_BINARY;
  const std::string wrapper = scratch.PathOf("kelvor-nightly");
  WriteWholeFile(wrapper, "#!/bin/sh\nexec " + ShellWords(TargetCommand(KELVOR_NIGHTLY_BINARY)) + " \"$@\"\n");
  chmod(wrapper.c_str(), 0755);
  return wrapper;
}

ProgramRun RunEventShell(const ScratchDirectory& scratch, const std::string& text,
                         const std::vector<std::string>& words, const std::vector<std::string>& before,
                         const std::string& kelvorFolder) {
  std::vector<std::string> command = before;
  command.insert(command.end(), {"sh", "-c", text, NightProgram(scratch)});
  command.insert(command.end(), words.begin(), words.end());
  return RunProgram(command, {scratch.Path(), {PathWithKelvor(scratch, kelvorFolder)}, SIGKILL,
                              std::chrono::seconds(120)});
}

ProgramRun RunEventScript(const ScratchDirectory& scratch, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& before, const std::string& kelvorFolder) {
  return RunEventShell(scratch, "exec \"$0\" \"$@\"", arguments, before, kelvorFolder);
}

std::string KelvorAfter(const std::string& folder, const std::string& first) {
  const std::string program = folder + "/kelvor";
  WriteWholeFile(program, "#!/bin/sh\n" + first + "\nexec " + ShellWords(TargetCommand(KELVOR_BINARY)) + " \"$@\"\n");
  chmod(program.c_str(), 0755);
  return folder;
}

std::string PutGame(const std::string& directory, int game) {
  const std::string bytes = JoinLines(SampleGameLines(game));
  WriteWholeFile(directory + "/" + GameSet::FileName(game), bytes);
  return bytes;
}

namespace {

bool WriteSetting(const std::string& path, const std::string& value) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  bool written = std::fputs(value.c_str(), file) >= 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace

KernelSetting::KernelSetting(const std::string& name, const std::string& value)
    : path_("/proc/sys/" + name), was_(ReadWholeFile(path_)) {
  set_ = !was_.empty() && WriteSetting(path_, value + "\n");
}

KernelSetting::~KernelSetting() {
  if (set_) WriteSetting(path_, was_);
}
