#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "door/ansi.hpp"
#include "door/console.hpp"

namespace {

constexpr std::size_t StreamBytes = 1 << 20;

// ANSI art as callers' screens carry it: runs of text and shading, colour
// changes, cursor moves and line ends, a home now and then.
std::string TypicalAnsiArt() {
  static constexpr std::string_view Renditions[] = {
      "\x1b[0m", "\x1b[1;33;44m", "\x1b[36m", "\x1b[0;31m", "\x1b[1m", "\x1b[5;35m", "\x1b[37;40m", "\x1b[7m",
  };
  static constexpr std::string_view Moves[] = {
      "\x1b[3C", "\x1b[2A", "\x1b[B", "\x1b[10D", "\x1b[12;30H", "\x1b[s", "\x1b[u", "\x1b[K",
  };
  static constexpr std::string_view Glyphs =
      "\xdb\xdb\xb0\xb1\xb2\xdc\xdf\xc4\xcd\xba ABCDEFGHIJKLMNOPQRSTUVWXYZ  ";
  std::mt19937 random(7);
  std::string art;
  int column = 1;
  while (art.size() < StreamBytes) {
    const unsigned pick = random() % 16;
    if (pick < 3) {
      art += Renditions[random() % std::size(Renditions)];
    } else if (pick == 3) {
      art += Moves[random() % std::size(Moves)];
    } else {
      const int run = 4 + static_cast<int>(random() % 16);
      for (int i = 0; i < run; ++i) art += Glyphs[random() % Glyphs.size()];
      column += run;
    }
    if (column > 72) {
      art += "\r\n";
      column = 1;
      if (random() % 25 == 0) art += "\x1b[H";
    }
  }
  art.resize(StreamBytes);
  return art;
}

std::string PlainText() {
  std::string text;
  while (text.size() < StreamBytes) text += "The quick brown fox jumps over the lazy dog, once more.\r\n";
  text.resize(StreamBytes);
  return text;
}

// Into the screen model alone: no presenter is attached.
void Interpret(benchmark::State& state, const std::string& stream) {
  ConsoleStartDetached(80, 25);
  AnsiReset();
  for (auto _ : state) {
    for (char c : stream) AnsiWriteChar(static_cast<std::uint8_t>(c));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}

void BM_AnsiArtIntoScreenModel(benchmark::State& state) { Interpret(state, TypicalAnsiArt()); }
BENCHMARK(BM_AnsiArtIntoScreenModel)->Unit(benchmark::kMillisecond);

void BM_PlainTextIntoScreenModel(benchmark::State& state) { Interpret(state, PlainText()); }
BENCHMARK(BM_PlainTextIntoScreenModel)->Unit(benchmark::kMillisecond);

}  // namespace
