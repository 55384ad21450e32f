#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

// What a run left of one game file.
enum class GameShape {
  Old,      // byte for byte as it was
  New,      // rewritten: only its six last-played lines changed, each to a moment of a day ago
  Damaged,  // anything else: missing, partial, mixed
};

// Sample games in a scratch directory, with the means to judge and restore
// them between runs of the program.
class GameSet {
 public:
  explicit GameSet(std::vector<int> games);

  const std::string& Path() const { return dir_.Path(); }
  const std::vector<int>& Games() const { return games_; }
  static std::string FileName(int game);

  GameShape ShapeOf(int game) const;
  // The game's bytes as they were made.
  const std::string& Original(int game) const;
  // The names in the directory that are no game file.
  std::vector<std::string> StrayNames() const;
  // Whether `name` is a replacement of `game`'s file as a save makes it.
  static bool IsReplacementOf(const std::string& name, int game);
  // Every game as it was and, unless `removeStray` is false, nothing else in the directory.
  void Restore(bool removeStray = true) const;

 private:
  ScratchDirectory dir_;
  std::vector<int> games_;
  std::vector<std::string> originals_;
};

const char* ShapeName(GameShape shape);
// How a test failure shows a shape.
inline void PrintTo(GameShape shape, std::ostream* out) { *out << ShapeName(shape); }

// What `bytes` are of the game file that held `original`.
GameShape ShapeAgainst(const std::string& bytes, const std::string& original);

// Where game directories are made: a memory file system where there is one.
std::string GameDirectoryBase();

// The length of a whole run of `kelvor <argument>` over the games as they
// were, fork and exec included: the longest of three.
std::chrono::nanoseconds LongestRun(const GameSet& games, const std::string& argument);
