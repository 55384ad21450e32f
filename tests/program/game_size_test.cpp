// A file in a game's place larger than any game can be: judged by its size
// before a byte of it is read, so that no size of file crashes or stalls a
// run, whoever runs it. The files are sparse: each costs a block on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/shim_log.hpp"

namespace {

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

struct Size {
  const char* What;
  std::uint64_t Bytes;
};

// About every size at which a file position or count of 32 bits goes wrong.
constexpr Size Sizes[] = {{"2 GiB - 1", 2 * GiB - 1},
                          {"2 GiB", 2 * GiB},
                          {"3 GiB", 3 * GiB},
                          {"10 GiB", 10 * GiB},
                          {"1 TiB", 1024 * GiB}};

const std::vector<std::vector<std::string>> Requests = {{"0"}, {"--check", "0"}};

const std::string Told =
    "WAR01.DAT: a value is out of range: the file is larger than any game can be (32,639 bytes): restore it from "
    "a "
    "backup, or move it out of the game directory (error 201)";

// A good game's first three bytes, then nothing written up to `bytes`.
void MakeSparseGame(const std::string& path, std::uint64_t bytes) {
  WriteWholeFile(path, JoinLines(SampleGameLines()).substr(0, 3));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0) << path;
}

struct stat StateOf(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

// Refused with its words, and left as it was: its size, its blocks and its
// times, with nothing beside it.
void ExpectRefusedUntouched(const ProgramRun& run, const ScratchDirectory& dir, const struct stat& before,
                            const std::vector<std::string>& names) {
  ExpectReport(run, 201);
  ASSERT_FALSE(ConsoleLines(run.Err).empty());
  EXPECT_EQ(ConsoleLines(run.Err).back(), Told);
  struct stat after = StateOf(dir.PathOf("WAR01.DAT"));
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_blocks, before.st_blocks);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(dir.Names(), names);
}

TEST(GameSize, AFileLargerThanAnyGameIsRefusedUnread) {
  ScratchDirectory dir;
  for (const Size& size : Sizes) {
    MakeSparseGame(dir.PathOf("WAR01.DAT"), size.Bytes);
    struct stat before = StateOf(dir.PathOf("WAR01.DAT"));
    for (const std::vector<std::string>& request : Requests) {
      SCOPED_TRACE(std::string(size.What) + ", " + ShellWords(request));
      std::vector<ShimOperation> operations = LoggedOperations(request, dir.Path());
      EXPECT_NE(FirstOperation(operations, "fstat"), 0) << "judged by its state";
      EXPECT_EQ(FirstOperation(operations, "read"), 0) << "not a byte read";
      ExpectRefusedUntouched(RunKelvor(request, {dir.Path()}), dir, before, {"WAR01.DAT"});
    }
  }
}

// Root in the account's directory, which takes the account's ids, and the
// account itself, from a copy of the program beside its game.
TEST(GameSize, AFileLargerThanAnyGameIsRefusedForRootAndForTheOwner) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root: the run is root's in another account's directory, and that account's";
  ScratchDirectory dir;
  dir.Write("kelvor", ReadWholeFile(KELVOR_BINARY));
  ASSERT_EQ(chmod(dir.PathOf("kelvor").c_str(), 0755), 0);
  ASSERT_EQ(chown(dir.Path().c_str(), 65534, 65534), 0);
  for (const Size& size : Sizes) {
    MakeSparseGame(dir.PathOf("WAR01.DAT"), size.Bytes);
    ASSERT_EQ(chown(dir.PathOf("WAR01.DAT").c_str(), 65534, 65534), 0);
    struct stat before = StateOf(dir.PathOf("WAR01.DAT"));
    for (const std::vector<std::string>& request : Requests) {
      SCOPED_TRACE(std::string(size.What) + ", " + ShellWords(request));
      ExpectRefusedUntouched(RunKelvor(request, {dir.Path()}), dir, before, {"WAR01.DAT", "kelvor"});
      std::vector<std::string> asOwner = AsNobody(TargetCommand("./kelvor"));
      asOwner.insert(asOwner.end(), request.begin(), request.end());
      ExpectRefusedUntouched(RunProgram(asOwner, {dir.Path()}), dir, before, {"WAR01.DAT", "kelvor"});
    }
  }
  // The scratch directory's removal is root's again.
  ASSERT_EQ(chown(dir.Path().c_str(), 0, 0), 0);
}

}  // namespace
