#include "support/game_set.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "calendar/extended.hpp"
#include "calendar/real_text.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"

namespace {

bool IsLastPlayedIndex(size_t index) {
  for (int player = 1; player <= 6; ++player)
    if (index == LastPlayedIndex(player)) return true;
  return false;
}

// A moment of a day ago in the written form: since 2000 the program's
// moments are fractions of the current day, so one day ago lies in [-1, 0).
bool IsDayAgo(const std::string& line) {
  if (line.size() != 23 || line[0] != '-') return false;
  std::optional<FileReal> value = TokenToReal(line).Value;
  if (!value || RealText(*value).View() != line) return false;
  Extended wide = value->Widen();
  return Extended::FromInteger(-1) <= wide && wide < Extended{};
}

}  // namespace

// Where there is a memory file system the games live there: a sync costs
// nothing, and what a failure, a kill or a break leaves of a file is the
// same on any file system (only a power cut would tell them apart).
std::string GameDirectoryBase() {
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* temporary = std::getenv("TMPDIR");
  return temporary != nullptr ? temporary : "/tmp";
}

GameSet::GameSet(std::vector<int> games) : dir_(GameDirectoryBase()), games_(std::move(games)) {
  for (int game : games_) originals_.push_back(JoinLines(SampleGameLines(game)));
  Restore();
}

std::string GameSet::FileName(int game) {
  return (game < 10 ? "WAR0" : "WAR") + std::to_string(game) + ".DAT";
}

GameShape GameSet::ShapeOf(int game) const { return ShapeAgainst(dir_.Read(FileName(game)), Original(game)); }

const std::string& GameSet::Original(int game) const {
  return originals_[static_cast<size_t>(std::find(games_.begin(), games_.end(), game) - games_.begin())];
}

GameShape ShapeAgainst(const std::string& bytes, const std::string& original) {
  if (bytes == original) return GameShape::Old;
  std::vector<std::string> lines = SplitLines(bytes);
  std::vector<std::string> old = SplitLines(original);
  if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n" || lines.size() != old.size())
    return GameShape::Damaged;
  for (size_t i = 0; i < lines.size(); ++i) {
    bool fits = IsLastPlayedIndex(i) ? lines[i] != old[i] && IsDayAgo(lines[i]) : lines[i] == old[i];
    if (!fits) return GameShape::Damaged;
  }
  return GameShape::New;
}

std::vector<std::string> GameSet::StrayNames() const {
  std::vector<std::string> stray;
  for (const std::string& name : dir_.Names()) {
    bool isGame = std::any_of(games_.begin(), games_.end(), [&](int game) { return name == FileName(game); });
    if (!isGame) stray.push_back(name);
  }
  return stray;
}

bool GameSet::IsReplacementOf(const std::string& name, int game) {
  std::string prefix = "." + FileName(game) + ".kelvor-";
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

void GameSet::Restore(bool removeStray) const {
  if (removeStray) {
    for (const std::string& name : StrayNames()) unlink(dir_.PathOf(name).c_str());
  }
  for (size_t i = 0; i < games_.size(); ++i) {
    if (dir_.Read(FileName(games_[i])) != originals_[i]) dir_.Write(FileName(games_[i]), originals_[i]);
  }
}

const char* ShapeName(GameShape shape) {
  switch (shape) {
    case GameShape::Old: return "old";
    case GameShape::New: return "new";
    case GameShape::Damaged: return "damaged";
  }
  return "?";
}

std::chrono::nanoseconds LongestRun(const GameSet& games, const std::string& argument) {
  std::chrono::nanoseconds longest{0};
  for (int i = 0; i < 3; ++i) {
    games.Restore();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunKelvor({argument}, {games.Path()}).Status, 0);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
  }
  return longest;
}
