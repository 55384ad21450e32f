// The game's codec: any bytes as a game file's. A parse either fails with a
// run-time error or gives a record whose printed bytes parse again and
// print to the same lines. Only the status word may change on the way: its
// markers decode afresh.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "game/game_io.hpp"
#include "game/text_file.hpp"
#include "program_end.hpp"

namespace {

constexpr GameNumber AnyGame = 7;

// `bytes` parsed and printed again into `printed`; false when the parse
// failed or ended the program.
bool ParseAndPrint(std::string_view bytes, std::string& printed) {
  auto record = std::make_unique<GameState>();
  auto channel = std::make_unique<TextFile>();
  try {
    std::span<const std::uint8_t> input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (ParseGame(AnyGame, input, *record)) return false;
    CreateForWriting(*channel, "");
    if (PrintGame(AnyGame, *record, *channel)) return false;
  } catch (const ProgramEnded&) {
    return false;
  }
  printed.assign(reinterpret_cast<const char*>(channel->Written), static_cast<size_t>(channel->WrittenLength));
  return true;
}

std::string_view AfterFirstLine(std::string_view text) { return text.substr(text.find('\n') + 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string first, second;
  if (!ParseAndPrint({reinterpret_cast<const char*>(data), size}, first)) return 0;
  if (!ParseAndPrint(first, second)) std::abort();
  if (AfterFirstLine(second) != AfterFirstLine(first)) std::abort();
  return 0;
}
