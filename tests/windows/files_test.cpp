// The Windows game files: names through the game directory's handle, the
// game shared with no writer, the save through a replacement.
#include "host/files.hpp"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they stand on.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <tuple>

#include "host/identity.hpp"
#include "host/windows/os_errors.hpp"
#include "support/file_runs.hpp"
#include "support/game_directory.hpp"
#include "support/scratch_directory.hpp"
#include "support/fault_files.hpp"

namespace {

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()); }

// The access list of a file in the system's own text form.
std::string AccessListOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "";
  char* text = nullptr;
  std::string list;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &text, nullptr)) {
    list = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return list;
}

// Every name in the directory with its attributes and contents.
std::string Snapshot(const ScratchDirectory& dir) {
  std::string snapshot;
  for (const std::string& name : dir.Names())
    snapshot += name + " " + std::to_string(AttributesOf(dir.PathOf(name))) + " " + dir.Read(name) + "\n";
  return snapshot;
}

// A handle on a game as another program holds it.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() { Close(); }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (IsOpen()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

TEST(WindowsFiles, ReplacementKeepsAccessListAndAttributesAndLeavesNothingBeside) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR07.DAT", OldGame);
  const std::string path = dir.PathOf("WAR07.DAT");
  // Only the owner, protected from what the directory would hand down.
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;OW)(A;;FR;;;WD)", SDDL_REVISION_1,
                                                                   &wanted, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  GetSecurityDescriptorDacl(wanted, &present, &list, &defaulted);
  ASSERT_EQ(SetNamedSecurityInfoW(Wide(path).data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, list, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(wanted);
  const std::string listBefore = AccessListOf(path);

  ASSERT_EQ(Replace("WAR07.DAT", NewGame), 0);
  EXPECT_EQ(dir.Read("WAR07.DAT"), NewGame);
  EXPECT_EQ(AttributesOf(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(AccessListOf(path), listBefore);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR07.DAT"});
}

TEST(WindowsFiles, MissingFileIsCreated) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  ASSERT_EQ(Replace("WAR09.DAT", NewGame), 0);
  EXPECT_EQ(dir.Read("WAR09.DAT"), NewGame);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR09.DAT"});
}

// As DOS and Windows match names: the game file of any case is the game.
TEST(WindowsFiles, ANameOfAnotherCaseIsTheSameGame) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("war07.dat", OldGame);
  ASSERT_EQ(Replace("WAR07.DAT", NewGame), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"war07.dat"});
  EXPECT_EQ(dir.Read("war07.dat"), NewGame);
}

// Every refusal leaves the old file as it was and no new file beside it,
// and the game files know why they refused.
TEST(WindowsFiles, RefusedTargets) {
  struct Case {
    const char* what;
    bool (*prepare)(const ScratchDirectory&);  // false: this system cannot make the case
    FileError expected;
    FileFailure cause;
  };
  const Case cases[] = {
      {"the read-only attribute",
       [](const ScratchDirectory& d) {
         return SetFileAttributesW(Wide(d.PathOf("WAR05.DAT")).c_str(), FILE_ATTRIBUTE_READONLY) != 0;
       },
       5, FileFailure::ReadOnlyAttribute},
      {"a second hard link",
       [](const ScratchDirectory& d) {
         return CreateHardLinkW(Wide(d.PathOf("other")).c_str(), Wide(d.PathOf("WAR05.DAT")).c_str(), nullptr) !=
                0;
       },
       5, FileFailure::MoreThanOneLink},
      {"a directory",
       [](const ScratchDirectory& d) {
         DeleteFileW(Wide(d.PathOf("WAR05.DAT")).c_str());
         return CreateDirectoryW(Wide(d.PathOf("WAR05.DAT")).c_str(), nullptr) != 0;
       },
       5, FileFailure::NotARegularFile},
      {"a symbolic link to a file beside it",
       [](const ScratchDirectory& d) {
         DeleteFileW(Wide(d.PathOf("WAR05.DAT")).c_str());
         d.Write("target", OldGame);
         CreateSymbolicLinkW(Wide(d.PathOf("WAR05.DAT")).c_str(), L"target",
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
         // Where links cannot be made the call may still answer success.
         DWORD attributes = AttributesOf(d.PathOf("WAR05.DAT"));
         return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
       },
       5, FileFailure::ReparsePoint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    dir.Write("WAR05.DAT", OldGame);
    if (!c.prepare(dir)) {
      std::printf("[  NOTE    ] %s: not to be made on this system, left out\n", c.what);
      continue;
    }
    std::string before = Snapshot(dir);
    FileFailure told = FileFailure::None;
    EXPECT_EQ(Replace("WAR05.DAT", NewGame, &told), c.expected);
    EXPECT_EQ(told, c.cause);
    EXPECT_EQ(Snapshot(dir), before);
  }
}

// Only a name that leads to no file is a missing game; anything else that
// cannot be read as one is an error of its own.
TEST(WindowsFiles, LoadGameErrors) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("plain", OldGame);
  CreateDirectoryW(Wide(dir.PathOf("directory")).c_str(), nullptr);
  const std::string tooLong(300, 'x');
  const std::tuple<std::string, FileError, FileFailure> cases[] = {
      {"missing", 2, FileFailure::NoSuchFile},
      {"plain/below", 2, FileFailure::NoSuchFile},
      {"directory", 5, FileFailure::NotARegularFile},
      {tooLong, 3, FileFailure::NameTooLong},
      {"C:/Windows/win.ini", 2, FileFailure::NoSuchFile},
      {"/Windows/win.ini", 2, FileFailure::NoSuchFile},
  };
  for (const auto& [name, expected, cause] : cases) {
    HeldGame held;
    FileFailure told = Files().TakeGame(name.c_str(), IdsAsStarted(), GameUse::Loading, held);
    EXPECT_EQ(NumberOf(told), expected) << name;
    EXPECT_EQ(told, cause) << name;
  }
}

TEST(WindowsFiles, Win32ErrorTable) {
  using F = FileFailure;
  const std::tuple<DWORD, FileError, FileFailure> cases[] = {
      {ERROR_FILE_NOT_FOUND, 2, F::NoSuchFile},
      {ERROR_PATH_NOT_FOUND, 3, F::NotADirectory},
      {ERROR_INVALID_NAME, 3, F::NotADirectory},
      {ERROR_DIRECTORY, 3, F::NotADirectory},
      {ERROR_FILENAME_EXCED_RANGE, 3, F::NameTooLong},
      {ERROR_CANT_RESOLVE_FILENAME, 3, F::LinkLoop},
      {ERROR_TOO_MANY_OPEN_FILES, 4, F::TooManyOpenFiles},
      {ERROR_ACCESS_DENIED, 5, F::NoPermission},
      {ERROR_PRIVILEGE_NOT_HELD, 5, F::NoPermission},
      {ERROR_SHARING_VIOLATION, 5, F::Locked},
      {ERROR_LOCK_VIOLATION, 5, F::Locked},
      {ERROR_USER_MAPPED_FILE, 5, F::Busy},
      {ERROR_DELETE_PENDING, 5, F::Busy},
      {336, 5, F::NotARegularFile},  // ERROR_DIRECTORY_NOT_SUPPORTED
      {ERROR_DISK_FULL, 101, F::DiskFull},
      {ERROR_HANDLE_DISK_FULL, 101, F::DiskFull},
      {1295, 101, F::QuotaExceeded},  // ERROR_DISK_QUOTA_EXCEEDED
      {ERROR_FILE_TOO_LARGE, 101, F::FileSizeLimit},
      {ERROR_WRITE_PROTECT, 150, F::ReadOnlyFileSystem},
      {ERROR_NOT_READY, 152, F::NoSuchDevice},
      {ERROR_DEV_NOT_EXIST, 152, F::NoSuchDevice},
      {ERROR_BAD_NETPATH, 152, F::NoSuchDevice},
      {ERROR_NETNAME_DELETED, 152, F::NoSuchDevice},
      {ERROR_DEVICE_NOT_CONNECTED, 152, F::NoSuchDevice},
      {ERROR_NO_MEDIA_IN_DRIVE, 152, F::NoSuchDevice},
      {ERROR_CRC, 162, F::InputOutputError},
      {ERROR_SECTOR_NOT_FOUND, 162, F::InputOutputError},
      {ERROR_WRITE_FAULT, 162, F::InputOutputError},
      {ERROR_READ_FAULT, 162, F::InputOutputError},
      {ERROR_GEN_FAILURE, 162, F::InputOutputError},
      {ERROR_IO_DEVICE, 162, F::InputOutputError},
      {ERROR_INVALID_PARAMETER, 162, F::OtherFailure},
      {ERROR_NOT_ENOUGH_MEMORY, 162, F::OtherFailure},
  };
  for (auto [osError, expected, cause] : cases) {
    EXPECT_EQ(CauseOfError(osError), cause) << osError;
    EXPECT_EQ(FileErrorOf(osError), expected) << osError;
  }
}

// The directory is flushed once, after the renames: its failure is the run's,
// unless the file system has no such flush.
TEST(WindowsFiles, TheDirectoryFlushAfterTheRenames) {
  const std::tuple<DWORD, FileError> cases[] = {
      {ERROR_IO_DEVICE, 162}, {ERROR_WRITE_PROTECT, 150}, {ERROR_INVALID_FUNCTION, 0}, {ERROR_NOT_SUPPORTED, 0}};
  for (auto [osError, expected] : cases) {
    SCOPED_TRACE(osError);
    InGameDirectory here;
    here.Dir().Write("WAR07.DAT", OldGame);
    ASSERT_EQ(Replace("WAR07.DAT", NewGame), 0);
    FaultInjectingFiles faults({1, osError, false});
    EXPECT_EQ(NumberOf(Files().SyncDirectories()), expected);
    EXPECT_EQ(faults.Calls().front(), "flush");
    EXPECT_EQ(Files().SyncDirectories(), FileFailure::None) << "flushed once";
  }
}

// A failure at any call of a load and its save: see ExpectAFaultAtEveryCallLeavesAWholeGame.
TEST(WindowsFiles, FaultAtEveryCallOfALoadAndSave) {
  ExpectAFaultAtEveryCallLeavesAWholeGame([] { return LoadAndSave("WAR07.DAT", NewGame); });
}

// No power cut can be made under test here, so the order shows it: the new
// contents are written and flushed to the disk before the rename puts them
// in the game's place.
TEST(WindowsFiles, TheReplacementIsOnTheDiskBeforeItsRename) {
  const std::vector<std::string> kinds = CallsOf([] { return LoadAndSave("WAR07.DAT", NewGame); }).Kinds;
  const auto rename = std::find(kinds.begin(), kinds.end(), "rename");
  ASSERT_NE(rename, kinds.end());
  const auto write = std::find(kinds.begin(), rename, "write");
  ASSERT_NE(write, rename);
  EXPECT_NE(std::find(write, rename, "flush"), rename) << "no flush between the write and the rename";
}

// Another program with the game open for writing has it in use: it is
// waited for, briefly, and then refused untouched.
TEST(WindowsFiles, AGameOpenForWritingElsewhereIsInUse) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR05.DAT", OldGame);
  HeldOpen writer(dir.PathOf("WAR05.DAT"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.IsOpen());
  std::string bytes;
  FileFailure told = FileFailure::None;
  EXPECT_EQ(ReadThrough("WAR05.DAT", bytes, &told), 5);
  EXPECT_EQ(told, FileFailure::Locked);
  EXPECT_EQ(dir.Read("WAR05.DAT"), OldGame);

  // Let go within the wait, it is taken.
  std::thread lettingGo([&] {
    Sleep(300);
    writer.Close();
  });
  EXPECT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
  lettingGo.join();
  EXPECT_EQ(bytes, OldGame);
}

// While it is in hand, no one else may open the game for writing.
TEST(WindowsFiles, TheGameInHandIsSharedWithNoWriter) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR05.DAT", OldGame);
  std::string bytes;
  ASSERT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
  HeldOpen writer(dir.PathOf("WAR05.DAT"), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  HeldOpen reader(dir.PathOf("WAR05.DAT"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(reader.IsOpen());
  writer.Close();
  reader.Close();
  EXPECT_EQ(Replace("WAR05.DAT", NewGame), 0);
  EXPECT_EQ(dir.Read("WAR05.DAT"), NewGame);
}

// No one may write the game in hand, but it may be moved away (a rename
// over it must be possible): a game made anew under its name since it was
// read is someone else's, and the replacement is dropped; the caller is
// told to load it again.
TEST(WindowsFiles, AGameMadeAnewSinceItWasReadIsNotReplaced) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR05.DAT", OldGame);
  std::string bytes;
  ASSERT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
  ASSERT_TRUE(MoveFileW(Wide(dir.PathOf("WAR05.DAT")).c_str(), Wide(dir.PathOf("WAR05.OLD")).c_str()));
  dir.Write("WAR05.DAT", "theirs\r\n");
  EXPECT_EQ(Replace("WAR05.DAT", NewGame), ChangedMeanwhile);
  EXPECT_EQ(dir.Read("WAR05.DAT"), "theirs\r\n");
  EXPECT_EQ(dir.Read("WAR05.OLD"), OldGame);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR05.DAT", "WAR05.OLD"}));
}

// What a killed run left is removed by the next save in the directory; a
// live run's new file, held open, and names of another form are kept.
TEST(WindowsFiles, DeadReplacementsGoAndLiveOnesStay) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR07.DAT", OldGame);
  dir.Write(".WAR07.DAT.kelvor-ab12cd", "dead");
  dir.Write(".WAR08.DAT.kelvor-ef34gh", "live");
  dir.Write(".WAR09.DAT.kelvor-ABCDEF", "not of the form");
  dir.Write("WAR10.DAT.kelvor-abcdef", "not of the form");
  HeldOpen live(dir.PathOf(".WAR08.DAT.kelvor-ef34gh"), GENERIC_WRITE, 0);
  ASSERT_TRUE(live.IsOpen());
  ASSERT_EQ(Replace("WAR07.DAT", NewGame), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".WAR08.DAT.kelvor-ef34gh", ".WAR09.DAT.kelvor-ABCDEF",
                                                   "WAR07.DAT", "WAR10.DAT.kelvor-abcdef"}));
}

}  // namespace
