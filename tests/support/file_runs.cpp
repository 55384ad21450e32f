#include "support/file_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "host/identity.hpp"
#include "support/fault_files.hpp"
#include "support/game_directory.hpp"
#include "support/scratch_directory.hpp"

HeldGame& LastRead() {
  // Never destroyed: it may be in hand when the host's files end.
  static HeldGame& game = *new HeldGame;
  return game;
}

FileError AnswerOf(const SavedGame& saved) {
  return saved.Outcome == SaveOutcome::ChangedMeanwhile ? ChangedMeanwhile : NumberOf(saved.Cause);
}

FileError Replace(const std::string& name, const std::string& bytes, FileFailure* cause) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  HeldGame made;
  HeldGame& game = LastRead().InHand() && name == LastRead().Name() ? LastRead() : made;
  SavedGame saved = {SaveOutcome::Refused};
  saved.Cause = game.InHand() ? FileFailure::None : Files().TakeGame(name.c_str(), IdsAsStarted(), GameUse::Saving, game);
  if (saved.Cause == FileFailure::None) saved = Files().ReplaceGame(game, data, static_cast<int>(bytes.size()));
  if (cause != nullptr) *cause = saved.Cause;
  return AnswerOf(saved);
}

FileError ReadThrough(const std::string& name, std::string& bytes, FileFailure* cause) {
  FileFailure failure = Files().TakeGame(name.c_str(), IdsAsStarted(), GameUse::Loading, LastRead());
  if (cause != nullptr) *cause = failure;
  if (failure == FileFailure::None)
    bytes.append(reinterpret_cast<const char*>(LastRead().Bytes()), static_cast<size_t>(LastRead().Length()));
  return NumberOf(failure);
}

FileError LoadAndSave(const std::string& name, const std::string& bytes) {
  std::string loaded;
  if (FileError error = ReadThrough(name, loaded); error != 0) return error;
  return Replace(name, bytes);
}

Calls CallsOf(const std::function<FileError()>& work) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", OldGame);
  FaultInjectingFiles log;
  if (work() != 0) return {};
  return {log.Calls(), log.Names(), log.Costs()};
}

void ExpectAFaultAtEveryCallLeavesAWholeGame(const std::function<FileError()>& work) {
  const Calls calls = CallsOf(work);
  ASSERT_FALSE(calls.Kinds.empty());
  ASSERT_EQ(std::count(calls.Costs.begin(), calls.Costs.end(), nullptr), 0);
  const std::vector<std::string>& kinds = calls.Kinds;
  size_t lastRename = static_cast<size_t>(kinds.rend() - std::find(kinds.rbegin(), kinds.rend(), "rename")) - 1;
  ASSERT_LT(lastRename, kinds.size());
  for (size_t at = 0; at < kinds.size(); ++at) {
    for (const ErrorClass& kind : ErrorClasses) {
      if (kind.shortWrite && kinds[at] != "write") continue;
      SCOPED_TRACE(std::to_string(at + 1) + ". call, " + kinds[at] + " " + calls.Names[at] + ": " + kind.name);
      bool harmless = FailureIsHarmless(calls.Costs[at]->Cost, kind.osError);
      InGameDirectory here;
      const ScratchDirectory& dir = here.Dir();
      dir.Write("WAR07.DAT", OldGame);
      FileError error;
      {
        FaultInjectingFiles faults({static_cast<int>(at + 1), kind.osError, kind.shortWrite});
        error = work();
      }
      EXPECT_EQ(error, harmless ? 0 : FileError(kind.expected));
      EXPECT_EQ(dir.Read("WAR07.DAT"), at <= lastRename && !harmless ? OldGame : NewGame);
      EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR07.DAT"});
    }
  }
}
