#include "night/night_log.hpp"

#include <cerrno>

#include "runtime/shown_bytes.hpp"

namespace {

// A refusal recommends the default log only where it would pass.
bool DefaultLogPasses(const std::string& log) {
  const size_t slash = log.find_last_of(PathSeparators());
  Way directory = WalkToLogDirectory(log.substr(0, slash), false);
  bool passes = directory.Stop == WayStop::None && directory.By == Arrangers::None;
  if (passes && !directory.WouldBeMade) passes = OpenLog(directory, log.substr(slash + 1), true).Stop == LogStop::None;
  CloseNightHandle(directory.Directory);
  return passes;
}

std::string WayWords(const Way& way) {
  switch (way.Stop) {
    case WayStop::LinkOthersPlaced:
      return "the link " + ShownPath(way.Name) + " on its way lies in a directory others may write";
    case WayStop::CannotMake:
      return "its directory cannot be made (" + ErrorWords(way.Error) + ")";
    default:
      return "its directory cannot be entered";
  }
}

std::string LogWords(const Log& log) {
  switch (log.Stop) {
    case LogStop::IsALink: return "it is a symbolic link";
    case LogStop::NotARegularFile: return "it is not a regular file";
    case LogStop::MoreThanOneLink: return "it has more than one hard link";
    case LogStop::OthersFile: return "it belongs to account " + std::to_string(log.Account);
    default: return "";
  }
}

}  // namespace

std::string ShownPath(std::string_view path) { return Shown(path, PathSeparators()); }

NightLog::NightLog(std::string_view path, bool dryRun) : shown_(ShownPath(path)) {
  if (path == "-") {
    standardOutput_ = true;
    shown_ = "its standard output";
    return;
  }
  Open(path, dryRun);
}

NightLog::~NightLog() { CloseNightHandle(file_); }

void NightLog::Refuse(const std::string& why) {
  std::string advice = "give a log in " + std::string(HostWords().LogsDirectory);
  if (const std::string log = DefaultLog(); DefaultLogPasses(log)) advice += ", such as " + ShownPath(log);
  refusal_ = "kelvor-nightly: refusing the log " + shown_ + ": " + why + "; " + advice + "\n";
}

void NightLog::Open(std::string_view path, bool dryRun) {
  size_t slash = path.find_last_of(PathSeparators());
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view directoryPath = slash == std::string_view::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (name.empty() || name == "." || name == "..") return Refuse("it names no file");
  Way directory = WalkToLogDirectory(directoryPath, !dryRun);
  if (directory.Stop != WayStop::None) return Refuse(WayWords(directory));
  if (directory.By != Arrangers::None) {
    CloseNightHandle(directory.Directory);
    return Refuse("its directory may be written by others");
  }
  if (directory.WouldBeMade) return;
  Log log = OpenLog(directory, name, dryRun);
  CloseNightHandle(directory.Directory);
  file_ = log.File;
  if (log.Stop == LogStop::CannotOpen) {
    unwritten_ = "it cannot be opened for appending: " + ErrorWords(log.Error);
  } else if (log.Stop != LogStop::None) {
    Refuse(LogWords(log));
  }
}

void NightLog::Append(std::string_view block) {
  if (!unwritten_.empty()) return;
  if (standardOutput_) return WriteNightStream(NightStream::Out, block);
  if (int error = AppendToLog(file_, block); error != 0) unwritten_ = "a write to it failed: " + ErrorWords(error);
}
