#pragma once

#include <cstddef>
#include <cstdint>

#include "host/error_numbers.hpp"

// The file operations of the game files, behind one narrow interface so that
// tests can bind a double that fails any operation on purpose: a game is
// loaded whole and saved whole. Every failure is answered by its cause;
// the program's file-error number is NumberOf it.
using FileError = std::uint16_t;

// The longest name of one directory entry.
constexpr int HostNameCapacity = 255;

// No game file is larger: 127 lines, each at most a short text of 255
// characters (no field of the layout has a longer text: a name 17, a real
// 64 and a whole number 32 where its reader keeps any), and CR LF. A file
// larger than this in a game's place is no game, and is refused by its size
// before it is read.
constexpr int GameFileLines = 127;
constexpr int LongestLineText = 255;
constexpr int MostGameFileBytes = GameFileLines * (LongestLineText + 2);

// Why an operation failed, finer than its number: one number stands for
// several causes, and the sysop needs to know which it was.
enum class FileFailure : std::uint8_t {
  None,
  NoSuchFile,            // 2
  NotADirectory,         // 3: a part of the way is no directory
  NameTooLong,           // 3
  LinkLoop,              // 3: too many symbolic links
  TooManyOpenFiles,      // 4
  NoPermission,          // 5
  ReadOnlyFile,          // 5: no write permission bit at all
  ReadOnlyAttribute,     // 5: Windows's read-only attribute set
  MoreThanOneLink,       // 5: more than one hard link
  DirectoryNotWritable,  // 5
  DirectoryNotReadable,  // 5
  NotARegularFile,       // 5
  UntrustedLink,         // 5: a symbolic link of an owner not trusted
  OwnerMayNotWriteThere, // 5: a link led into a directory where the game's owner could not make a file
  AccountMayNotSave,     // 5: the game directory's owner, whose ids a root run took, may not read or write it
  RootNotGivenUp,        // 5: root's ids could not be given up for the game directory's owner
  PlacerMayNotSave,      // 5: the account that placed the game, whose ids a root run took, may not reach, read or write it
  PlacerIdsNotTaken,     // 5: the file-system ids of the account that placed the game could not be taken
  PlacerChanged,         // 5: the game's name changed hands while the run took its placer's ids
  ReparsePoint,          // 5: a reparse point (symbolic link, junction), which Windows's lookup never follows
  Locked,                // 5: in use, locked by someone else
  LockRefused,           // 5: the file system refused a lock, so another's would go unseen
  KeptChanging,          // 5: in use, rewritten by someone else again and again
  AccessListNotCopied,   // 5
  OwnershipNotCopied,    // 5: owner, group or permission bits, where the file system cannot set them
  Busy,                  // 5
  RenameRefused,         // 5: the rename over the game refused, even with the game closed
  ReplacementKept,       // 5: the same where the game is gone with a refusal: its new file stays
  DiskFull,              // 101
  QuotaExceeded,         // 101
  FileSizeLimit,         // 101
  ShortWrite,            // 101
  ReadOnlyFileSystem,    // 150
  NoSuchDevice,          // 152
  InputOutputError,      // 162
  OtherFailure,          // 162: any other error of the system
  LargerThanAnyGame,     // 201: a damaged game, as a field out of its range is
};

// The number a cause is reported with; 0 for None.
FileError NumberOf(FileFailure failure);

// How the run acts on its games, as giving up root decided (host/identity.hpp).
enum class ActingFor : std::uint8_t {
  Itself,          // the ids it was started with
  DirectoryOwner,  // root's ids given up for good for the game directory's owner's
  EachPlacer,      // root's ids kept, each game handled with its placer's file-system ids
};

// The ids a game is handled with: the kernel judges every look, read and
// write with them, the walk trusts the links of their user, and a save
// makes its files as it.
struct HeldIds {
  ActingFor For = ActingFor::Itself;
  std::uint32_t User = 0;
};

// Called with each name in a directory and the caller's context.
using EntryVisitor = void (*)(const char* name, void* context);

// An open file of the host: a descriptor or a handle, whichever it uses.
using HostHandle = std::intptr_t;
constexpr HostHandle NoHandle = -1;

enum class SaveOutcome : std::uint8_t {
  Saved,
  // The game changed on the disk after it was loaded: nothing was written
  // over it, and the caller loads it again.
  ChangedMeanwhile,
  // Refused before a byte was written: the game may not be replaced, or its
  // new file could not be made.
  Refused,
  // Failed while the new file was written or put in place.
  Failed,
};

struct SavedGame {
  SaveOutcome Outcome = SaveOutcome::Saved;
  FileFailure Cause = FileFailure::None;  // None unless Refused or Failed
};

class HostFiles;

// What a take is for: a load, to which a name that leads nowhere names no
// file; a dry run's check, a load that also judges what a save would; or a
// save, which may make the game.
enum class GameUse : std::uint8_t { Loading, Checking, Saving };

// A game in hand, held by its taker: its name, its bytes as they stood at
// one moment and, taken to be checked, what a save of it would judge; and
// the host's record of it (its states at the lookup and the load, where it
// lies, its handles and its lock), which only the host reads. Everything of a game is here, in its holder's object: nothing
// is found again by name or kept anywhere else. Its end lets the game go,
// its lock with it; a replacement that was put in place let it go already.
class HeldGame {
 public:
  // Room for the host's record; each host holds its own to it.
  static constexpr int RecordCapacity = 1024;
  // One read takes a game whole, and shows a file that grew past any game.
  static constexpr int BytesCapacity = MostGameFileBytes + 1;

  HeldGame() = default;
  HeldGame(const HeldGame&) = delete;
  HeldGame& operator=(const HeldGame&) = delete;
  ~HeldGame() { LetGo(); }

  bool InHand() const { return files_ != nullptr; }
  bool HeldBy(const HostFiles& files) const { return files_ == &files; }
  const char* Name() const { return name_; }
  const std::uint8_t* Bytes() const { return bytes_; }
  int Length() const { return length_; }
  // Whether it may be replaced as it was loaded: None, or why a save would
  // refuse it before it wrote a byte.
  FileFailure SaveJudged() const { return saveJudged_; }
  void LetGo();

  // The host's side, on a game let go: what it took, then what it read
  // into Buffer(); Released once it let go.
  void Taken(HostFiles& files, const char* name);
  void Read(int length) { length_ = length; }
  void Judged(FileFailure save) { saveJudged_ = save; }
  void Released() { files_ = nullptr; }
  std::uint8_t* Buffer() { return bytes_; }
  void* Record() { return record_; }

 private:
  HostFiles* files_ = nullptr;
  char name_[HostNameCapacity + 1] = {};
  int length_ = 0;
  FileFailure saveJudged_ = FileFailure::None;
  alignas(std::max_align_t) unsigned char record_[RecordCapacity];
  std::uint8_t bytes_[BytesCapacity];
};

// Every name is looked up in the game directory, opened once, one component
// at a time, each step through the handle of the last: a name can never be
// redirected between one look and the next. A symbolic link is followed only
// when it belongs to the superuser, to the user running the program, or to
// the owner of what it leads to; any other is refused with 5 (access denied),
// and so is a way behind such a link that cannot be walked, so that the
// refusal never tells what lies behind it. A game is judged (a regular file
// of one link, reached by trusted links) before it is opened for reading.
//
// The game in hand: a game taken stays open, and locked against every
// cooperating writer, until it is replaced or let go; its holder reads its
// bytes without looking it up again. A game that someone else holds locked
// is waited for briefly, then refused with 5. What is loaded is the file as it stood at one moment: a file that
// changes while it is read is read again.
//
// A save never writes into a game file. It makes a new file
// ".NAME.kelvor-XXXXXX" in the game's own directory, with the game's owner,
// group, permission bits and extended attributes (its access control list
// among them), writes it, flushes it to the disk and, if the game is still
// the very file that was loaded, unchanged, renames it over the game; if the
// game changed, the new file is dropped. Any failure removes the new file
// and leaves the game as it was. A game a link led into another directory
// is saved only where the game's owner could have made the new file itself.
// New files left by a run that was killed are removed by the next save in
// the game directory, unless it is sticky: only regular files of one link
// that belong to the runner or to the game's owner.
//
// The game is refused with 5 when it is no regular file, when it has no write
// permission bit at all (read-only as under DOS, even for the superuser),
// when the process may not write it, and when it has more than one hard link:
// a rename would silently part it from its other names.
class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Opens the current directory as the game directory; every later name is
  // looked up in it. A directory that cannot be read is refused at once, and
  // so is a new one while a game taken in the last is held (Busy).
  virtual FileFailure OpenGameDirectory() = 0;
  // Takes the game of that name in hand as `game`, locked, its bytes read
  // for a load or a check; a check's take judges as a save would before it
  // writes, and creates, writes or changes nothing. To a load or a check, no
  // such file, or a file where a directory is needed, is FileNotFound; a
  // save may make the game where none is.
  virtual FileFailure TakeGame(const char* name, const HeldIds& ids, GameUse use, HeldGame& game) = 0;
  // Puts `length` bytes in place of the game in hand, or makes it. A game
  // put in place, or found changed, is let go; one refused or failed stays
  // in hand as it was loaded.
  virtual SavedGame ReplaceGame(HeldGame& game, const std::uint8_t* bytes, int length) = 0;
  // Lets the game go: its lock and the host's record of it.
  virtual void LetGo(HeldGame& game) = 0;
  // Hands every name in the game directory to `visit`; a directory that
  // cannot be listed has none.
  virtual void ListGameDirectory(EntryVisitor visit, void* context) = 0;
  // Makes every rename done so far survive a power cut; the end of the
  // program calls it, whatever the end.
  virtual FileFailure SyncDirectories() = 0;
};

// The binding in use; the operating system's unless a test bound another.
HostFiles& Files();
// Binds `files` (nullptr: the operating system's again); returns the previous binding.
HostFiles* BindFiles(HostFiles* files);

inline void HeldGame::LetGo() {
  if (files_ != nullptr) files_->LetGo(*this);
  files_ = nullptr;
}

inline void HeldGame::Taken(HostFiles& files, const char* name) {
  files_ = &files;
  int length = 0;
  for (; name[length] != '\0' && length < HostNameCapacity; ++length) name_[length] = name[length];
  name_[length] = '\0';
  Read(0);
  Judged(FileFailure::None);
}
