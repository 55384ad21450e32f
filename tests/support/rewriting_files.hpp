#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/files.hpp"
#include "support/game_fixture.hpp"
#include "support/scratch_directory.hpp"

// Puts a new game in place of the one in hand just before each of the first
// `rewrites` saves is put in place, as a writer on another node might: the
// one in hand is renamed aside, which either host allows while it is open,
// and removed (on Windows its name goes only as the program lets go of it).
class RewritingBeforeEachSave final : public HostFiles {
 public:
  explicit RewritingBeforeEachSave(int rewrites) : rewritesLeft_(rewrites), host_(*BindFiles(this)) {}
  ~RewritingBeforeEachSave() override { BindFiles(&host_); }

  FileError OpenGameDirectory() override { return host_.OpenGameDirectory(); }
  FileError OpenForReading(const char* name, HostFile& file) override { return host_.OpenForReading(name, file); }
  FileError CreateForWriting(const char* name, HostFile& file) override {
    name_ = name;
    return host_.CreateForWriting(name, file);
  }
  FileError JudgeReplacement(const char* name) override { return host_.JudgeReplacement(name); }
  FileError Read(HostFile& file, std::uint8_t* buffer, int capacity, int& count) override {
    return host_.Read(file, buffer, capacity, count);
  }
  FileError Write(HostFile& file, const std::uint8_t* bytes, int count) override {
    return host_.Write(file, bytes, count);
  }
  FileError Close(HostFile& file) override {
    if (file.Kind == HostFileKind::Replacement && rewritesLeft_ > 0) Rewrite();
    return host_.Close(file);
  }
  void Abandon(HostFile& file) override { host_.Abandon(file); }
  FileError SyncDirectories() override { return host_.SyncDirectories(); }
  FileFailure LastFailure() const override { return host_.LastFailure(); }
  void ListGameDirectory(EntryVisitor visit, void* context) override { host_.ListGameDirectory(visit, context); }

 private:
  void Rewrite() {
    --rewritesLeft_;
    std::string aside = "aside" + std::to_string(++rewritesDone_);
    std::error_code error;
    std::filesystem::rename(name_, aside, error);
    ASSERT_FALSE(error) << error.message();
    WriteWholeFile(name_, JoinLines(SampleGameLines(10 + rewritesDone_)));
    std::filesystem::remove(aside, error);
  }

  int rewritesLeft_;
  int rewritesDone_ = 0;
  std::string name_;
  HostFiles& host_;
};
