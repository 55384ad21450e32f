// The file table's hook: what the fault injector, the power-cut journal and
// the logs stand on.
#include "host/posix/file_calls.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

namespace {

struct Seen {
  std::string Call;
  std::string Name;
};

std::vector<Seen> seen;
int failWith = 0;

// Hooks the table for the test's life: logs each call, fails it with `failWith`.
class Hooked {
 public:
  Hooked() {
    seen.clear();
    failWith = 0;
    PosixCall::Before = [](const CallFacts& call, const char* name) {
      seen.push_back({call.Name, name});
      return failWith;
    };
  }
  ~Hooked() { PosixCall::Before = nullptr; }
};

TEST(FileCalls, TheHookSeesEachCallByItsTableNameAndTheNameItWasGiven) {
  ScratchDirectory dir;
  dir.Write("old", "bytes");
  int directory = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  {
    Hooked hook;
    struct stat status;
    EXPECT_EQ(FileCalls.FstatAt(directory, "old", &status), 0);
    EXPECT_EQ(FileCalls.RenameAt(directory, "old", "new"), 0);
    EXPECT_EQ(FileCalls.Fstat(directory, &status), 0);
    EXPECT_EQ(seen.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"fstatat", "old"}, {"rename", "new"}, {"fstat", ""}};
    for (size_t i = 0; i < seen.size() && i < expected.size(); ++i) {
      EXPECT_EQ(seen[i].Call, expected[i].first);
      EXPECT_EQ(seen[i].Name, expected[i].second);
    }
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"new"});
  close(directory);
}

// A failed call is not made and answers as the system's own failure does;
// only a close is made all the same, as a descriptor is gone either way.
TEST(FileCalls, AFailureTheHookGivesIsTheCallsOwn) {
  ScratchDirectory dir;
  int directory = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  int file = openat(directory, "kept", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  {
    Hooked hook;
    failWith = ENOSPC;
    errno = 0;
    EXPECT_EQ(FileCalls.OpenAt(directory, "made", O_WRONLY | O_CREAT | O_CLOEXEC, 0600), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(FileCalls.Write(file, "x", 1), -1);
    EXPECT_EQ(FileCalls.UnlinkAt(directory, "kept"), -1);
    failWith = EIO;
    errno = 0;
    EXPECT_EQ(FileCalls.Close(file), -1);
    EXPECT_EQ(errno, EIO);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"kept"});
  EXPECT_EQ(dir.Read("kept"), "");
  EXPECT_EQ(fcntl(file, F_GETFD), -1) << "the descriptor is closed";
  close(directory);
}

}  // namespace
