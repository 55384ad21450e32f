#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.hpp"

// What kelvor-nightly asks of the operating system: the way to the games and
// the log's directory walked by handles, one name at a time, so that no name
// is resolved twice; the log appended by its handle; kelvor run in the very
// directory entered and waited on by handle. Words are the night's: these
// answer facts.

// A descriptor, or a Windows HANDLE; NoHandle where none is held.
using NightHandle = HostHandle;

// Who could have placed, renamed or replaced the entries on a way, besides
// root and the account running the night.
enum class Arrangers : std::uint8_t {
  None,        // nobody: the night keeps its own ids
  OneAccount,  // that account alone: kelvor runs as it, for good
  Several,     // more than one: no account's ids are right
};

// Where a walk stopped, and why.
enum class WayStop : std::uint8_t {
  None,
  CannotEnter,      // `Name` on the way is absent, no directory, or may not be searched
  SeveralMayWrite,  // `Name`, a directory as walked, several accounts may write, and it is not sticky
  AccountNotTaken,  // `Account` could have arranged the way, and the runner cannot act as it
  TwoAccounts,      // `Account` could have arranged the way to `Name`, `SecondAccount` the rest
  LinkOthersPlaced, // the link `Name` lies where others could have placed it (the log's way)
  TooManyLinks,     // links leading to links, past any real layout
  CannotMake,       // the log's directory `Name`, absent, could not be made
};

// The game directory, or the log's, as the walk entered it.
struct Way {
  WayStop Stop = WayStop::None;
  std::string Name;                  // where it stopped
  int Error = 0;                     // the system's, for CannotEnter
  NightHandle Directory = NoHandle;  // the directory entered; the caller closes it
  std::string Entered;               // its path as walked, links resolved
  Arrangers By = Arrangers::None;
  std::uint32_t Account = 0;         // OneAccount, AccountNotTaken, TwoAccounts: the account
  std::uint32_t SecondAccount = 0;
  // OneAccount: the ids a login of the account holds, which kelvor takes.
  std::uint32_t Group = 0;
  std::vector<std::uint32_t> Groups;
  bool Sticky = false;               // the directory entered has the sticky bit
  // CannotEnter: the tree the name lies in (/home), which the service's own
  // fence hides; empty where no fence hides it.
  std::string Fenced;
  bool WouldBeMade = false;          // the log's directory, absent, which the night would make
};

// Walks to the game directory `path` (a relative one from the working
// directory the kernel holds, never from $PWD); whoever could have arranged
// any entry on the way, or the directory's own entries, is counted.
Way WalkToGames(std::string_view path);

// Walks to the directory that holds the log `path`. The directories above
// may be others' to write; a link on the way is followed only where root or
// the runner alone could have placed it. `makeAbsent`: the directory itself,
// where absent, is made root's (or the runner's) and closed; a dry run
// reports it absent with Error ENOENT instead.
Way WalkToLogDirectory(std::string_view path, bool makeAbsent);

// Why a log is not to be written, found by its handle.
enum class LogStop : std::uint8_t {
  None,
  DirectoryOthersMayWrite,  // its own directory is not root's or the runner's alone
  IsALink,
  NotARegularFile,
  MoreThanOneLink,
  OthersFile,   // `Account`'s, neither root's nor the runner's
  CannotOpen,   // `Error`: a log the night cannot write, which does not stop it
};

struct Log {
  LogStop Stop = LogStop::None;
  int Error = 0;
  std::uint32_t Account = 0;
  bool DirectorySticky = false;  // DirectoryOthersMayWrite: a sticky one
  NightHandle File = NoHandle;   // opened for appending; the caller closes it
};

// Opens the log named `name` in the directory `directory` without following
// a link or blocking, made 0640 where absent, and judges what was opened. A
// dry run (`dryRun`) opens nothing it would make and answers whether the
// night could append.
Log OpenLog(const Way& directory, std::string_view name, bool dryRun);

// Appends `bytes` to the log at once, locked against other nights: 0, or
// the system's error.
int AppendToLog(NightHandle log, std::string_view bytes);

void CloseNightHandle(NightHandle handle);

// The system's error in a sysop's words ("the file system is read-only").
std::string ErrorWords(int error);

// How kelvor's run ended.
struct KelvorRun {
  int StartError = 0;  // the system's, where kelvor could not be started there
  bool NotEntered = false;  // StartError came of entering the directory with the ids the way allows
  int WaitError = 0;   // the system's, where kelvor's end could not be seen
  int Status = 0;
  bool TimedOut = false;
  // Both of its streams as it wrote them; past a bound, their start and
  // their end, the bytes between read and let go.
  std::string Said;
  long long LeftOut = 0;  // bytes let go, from CutAt on
  size_t CutAt = 0;
};

// Runs kelvor with `arguments` in the directory `games` entered, with the
// ids the way allows, in a process group of its own that nothing of it
// outlives, and waits for it by handle: at `timeoutSeconds` the group is
// asked to end (SIGTERM and SIGCONT) and after `graceSeconds` killed.
KelvorRun RunKelvor(const Way& games, const std::vector<std::string>& arguments, int timeoutSeconds,
                    int graceSeconds);

// How many entries of the directory entered `counts`: the games a night
// found; -1 where it cannot be listed.
int CountEntries(const Way& directory, bool (*counts)(std::string_view name));

// The night's default log.
std::string DefaultLog();

// Where this host's night looks for kelvor, and whose alone a log's
// directory must be, in a sysop's words.
struct NightHostWords {
  std::string_view KelvorFound;    // "kelvor is on PATH"
  std::string_view LogsDirectory;  // "a directory only root and this account may write"
};
NightHostWords HostWords();

// The characters that part a path's names: "/", and on Windows "\\" too.
std::string_view PathSeparators();

enum class NightStream { Out, Err };
// Writes `bytes` to standard output or error whole, as they are.
void WriteNightStream(NightStream stream, std::string_view bytes);
