#pragma once

#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

// The nightly event as the tests run it: the built kelvor-nightly, with
// kelvor found on PATH.

// The program to start in `scratch`: the built one, or under an emulator a
// wrapper in `scratch` that starts it there.
std::string NightProgram(const ScratchDirectory& scratch);

// PATH for a run whose kelvor is the built one, or the one in `kelvorFolder`.
std::string PathWithKelvor(const ScratchDirectory& scratch, const std::string& kelvorFolder = "");

// Runs `before` (such as AsNobody's words), then `kelvor-nightly
// <arguments>` in `scratch`. A night held by what it opened (a pipe without
// a reader) is ended, to fail the test rather than hang it.
ProgramRun RunEventScript(const ScratchDirectory& scratch, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& before = {}, const std::string& kelvorFolder = "");

// Runs the shell text `text` in `scratch` as RunEventScript runs the night,
// with `$0` the program's path and `$1`... `words`.
ProgramRun RunEventShell(const ScratchDirectory& scratch, const std::string& text,
                         const std::vector<std::string>& words = {}, const std::vector<std::string>& before = {},
                         const std::string& kelvorFolder = "");

// The words that run a command in mounts of its own, which end with it
// (only root may).
inline const std::vector<std::string> InPrivateMounts = {"unshare", "--mount", "--propagation", "private"};

// Makes `folder` hold a `kelvor` that runs the shell text `first`, then the
// built kelvor in its place; returns `folder`.
std::string KelvorAfter(const std::string& folder, const std::string& first);

// A sample game numbered `game` in `directory`; returns its bytes.
std::string PutGame(const std::string& directory, int game);

// A kernel setting under /proc/sys (`fs/protected_symlinks`) given `value`
// while this lives, and put back.
class KernelSetting {
 public:
  KernelSetting(const std::string& name, const std::string& value);
  ~KernelSetting();
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;
  bool Set() const { return set_; }

 private:
  std::string path_, was_;
  bool set_ = false;
};
