#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/files.hpp"
#include "support/game_fixture.hpp"
#include "support/scratch_directory.hpp"

// Puts a new game in place of the one in hand just before each of the first
// `rewrites` saves, as a writer on another node might: the
// one in hand is renamed aside, which either host allows while it is open,
// and removed (on Windows its name goes only as the program lets go of it).
class RewritingBeforeEachSave final : public HostFiles {
 public:
  explicit RewritingBeforeEachSave(int rewrites) : rewritesLeft_(rewrites), host_(*BindFiles(this)) {}
  ~RewritingBeforeEachSave() override { BindFiles(&host_); }

  FileFailure OpenGameDirectory() override { return host_.OpenGameDirectory(); }
  FileFailure TakeGame(const char* name, const HeldIds& ids, GameUse use, HeldGame& game) override {
    return host_.TakeGame(name, ids, use, game);
  }
  SavedGame ReplaceGame(HeldGame& game, const std::uint8_t* bytes, int length) override {
    if (rewritesLeft_ > 0) Rewrite(game.Name());
    return host_.ReplaceGame(game, bytes, length);
  }
  void LetGo(HeldGame& game) override { host_.LetGo(game); }
  void ListGameDirectory(EntryVisitor visit, void* context) override { host_.ListGameDirectory(visit, context); }
  FileFailure SyncDirectories() override { return host_.SyncDirectories(); }

 private:
  void Rewrite(const std::string& name) {
    --rewritesLeft_;
    std::string aside = "aside" + std::to_string(++rewritesDone_);
    std::error_code error;
    std::filesystem::rename(name, aside, error);
    ASSERT_FALSE(error) << error.message();
    WriteWholeFile(name, JoinLines(SampleGameLines(10 + rewritesDone_)));
    std::filesystem::remove(aside, error);
  }

  int rewritesLeft_;
  int rewritesDone_ = 0;
  HostFiles& host_;
};
