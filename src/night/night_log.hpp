#pragma once

#include <string>
#include <string_view>

#include "host/night.hpp"

// A path as the night's lines show it: its separators as themselves, any
// other byte as Shown.
std::string ShownPath(std::string_view path);

// Where the night's lines go: a log file held by its handle, or standard
// output (a log of "-", a systemd unit's journal).
class NightLog {
 public:
  // Opens `path` as the night would, judging its way and then the file by
  // its handle; a dry run opens nothing. `Refusal()` says why it is not to
  // be used at all.
  NightLog(std::string_view path, bool dryRun);
  ~NightLog();
  NightLog(const NightLog&) = delete;
  NightLog& operator=(const NightLog&) = delete;

  // The sysop's line when the log is refused (no night runs), else empty.
  const std::string& Refusal() const { return refusal_; }
  // The log as the lines name it.
  const std::string& Shown() const { return shown_; }
  // Why the log could not be written, where it could not: the night still
  // runs, its lines then on standard output.
  const std::string& Unwritten() const { return unwritten_; }

  // Appends a night's block at once; a failure is kept in Unwritten().
  void Append(std::string_view block);

 private:
  void Refuse(const std::string& why);
  void Open(std::string_view path, bool dryRun);

  std::string refusal_, shown_, unwritten_;
  bool standardOutput_ = false;
  NightHandle file_ = NoHandle;
};
