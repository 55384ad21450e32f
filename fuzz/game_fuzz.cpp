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

  FileFailure OpenGameDirectory() override { return FileFailure::None; }
  LoadedGame LoadGame(const char*) override {
    return {FileFailure::None, reinterpret_cast<const std::uint8_t*>(Input.data()),
            static_cast<int>(Input.size())};
  }
  SavedGame SaveGame(const char*, const std::uint8_t* bytes, int length) override {
    Saved.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return {};
  }
  FileFailure JudgeSave(const char*) override { return FileFailure::None; }
  void ListGameDirectory(EntryVisitor, void*) override {}
  FileFailure SyncDirectories() override { return FileFailure::None; }
  void Close(HostHandle) override {}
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
