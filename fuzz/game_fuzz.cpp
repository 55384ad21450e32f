// The game loader: any bytes as a game file, served from memory through the
// file binding. A load either fails with a run-time error or gives a game
// whose save loads again and saves to the same lines. Only the status word
// may change on the way: its markers decode afresh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "game/game_io.hpp"
#include "game/text_file.hpp"
#include "host/files.hpp"
#include "program_end.hpp"

namespace {

constexpr GameNumber AnyGame = 7;

// One file in memory: reading serves `input`, writing fills `saved`.
class MemoryFiles final : public HostFiles {
 public:
  std::string_view Input;
  std::string Saved;

  FileError OpenGameDirectory() override { return 0; }
  FileError OpenForReading(const char*, HostFile& file) override {
    at_ = 0;
    file.Handle = 0;
    return 0;
  }
  FileError CreateForWriting(const char*, HostFile& file) override {
    Saved.clear();
    file.Handle = 1;
    return 0;
  }
  FileError JudgeReplacement(const char*) override { return 0; }
  FileError Read(HostFile&, std::uint8_t* buffer, int capacity, int& count) override {
    size_t length = std::min(Input.size() - at_, static_cast<size_t>(capacity));
    std::memcpy(buffer, Input.data() + at_, length);
    at_ += length;
    count = static_cast<int>(length);
    return 0;
  }
  FileError Write(HostFile&, const std::uint8_t* bytes, int count) override {
    Saved.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return 0;
  }
  FileError Close(HostFile& file) override {
    file.Handle = NoHandle;
    return 0;
  }
  void Abandon(HostFile& file) override { file.Handle = NoHandle; }
  FileError SyncDirectories() override { return 0; }
  FileFailure LastFailure() const override { return FileFailure::None; }
  void ListGameDirectory(EntryVisitor, void*) override {}

 private:
  size_t at_ = 0;
};

MemoryFiles files;

// Loads `bytes` and saves the game into `files.Saved`; false when the load
// ended the program.
bool LoadAndSave(std::string_view bytes) {
  files.Input = bytes;
  try {
    if (LoadGame(AnyGame)) return false;
    return !SaveGame(AnyGame).Failed;
  } catch (const ProgramEnded&) {
    return false;
  }
}

std::string_view AfterFirstLine(std::string_view text) { return text.substr(text.find('\n') + 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  BindFiles(&files);
  if (!LoadAndSave({reinterpret_cast<const char*>(data), size})) return 0;
  std::string first = files.Saved;
  if (!LoadAndSave(first)) std::abort();
  if (AfterFirstLine(files.Saved) != AfterFirstLine(first)) std::abort();
  return 0;
}
