/*
 * Journals the file calls made through FileCalls in shared memory, then replays that journal to
 * work out which directory listings a cut could leave. A PowerCutFiles clears the journal and
 * installs the journaling calls and Step. A child forked afterwards makes its calls and may end in
 * Step, and the parent reads what it journaled through ListingsAfterTheCut or EveryRenameSynced.
 * The child must be forked after the constructor has run, because cutAt is ordinary memory that it
 * gets by copy.
 */
#include "support/power_cut.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "host/posix/file_calls.hpp"
#include "support/scratch_directory.hpp"

namespace {

enum class Change { Created, Renamed, Removed, Written, Synced, DirectorySynced };

struct Event {
  Change What;
  ino_t Inode;
  char Name[256];
  char From[256];
  size_t ContentAt;
  size_t ContentLength;
};

// Fixed arrays and offsets take the place of strings and pointers: what a child allocates on its
// own heap would not be seen by the parent.
struct Journal {
  int Calls;
  int Count;
  Event Events[4096];
  size_t Used;
  char Contents[8 << 20];
};

// Mapped as the program starts, so that every child shares it.
Journal* const sharedJournal = static_cast<Journal*>(
    mmap(nullptr, sizeof(Journal), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));

Journal& Shared() { return *sharedJournal; }

int cutAt = 0;

// Counts each call, and ends the process before it when the power goes now.
int Step(const CallFacts&, const char*) {
  // Counting comes before comparing, so the first call is 1 and a cutAt of 0 never matches. With
  // cutAt 3 the third call is counted and the process ends there. _exit runs no destructors or
  // exit handlers, which might otherwise tidy up files that a power cut would leave.
  if (++Shared().Calls == cutAt) _exit(0);
  return 0;
}

Event& Add(Change what, ino_t inode, const char* name = "", const char* from = "") {
  Journal& journal = Shared();
  Event& event = journal.Events[journal.Count++];
  // The assignment zeroes both names, clearing what an earlier journal left in this slot. The
  // copies below stop one byte short, so the last zero always ends the string.
  event = {what, inode, {}, {}, 0, 0};
  std::strncpy(event.Name, name, sizeof event.Name - 1);
  std::strncpy(event.From, from, sizeof event.From - 1);
  return event;
}

ino_t InodeOf(int descriptor) {
  struct stat status;
  return SystemFileCalls.Fstat.Function(descriptor, &status) == 0 ? status.st_ino : 0;
}

void RecordSync(int descriptor) {
  struct stat status;
  if (SystemFileCalls.Fstat.Function(descriptor, &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    Add(Change::DirectorySynced, status.st_ino);
    return;
  }
  // The new file is open for writing only: its contents are read by another way in.
  std::string contents = ReadWholeFile("/proc/self/fd/" + std::to_string(descriptor));
  Journal& journal = Shared();
  Event& event = Add(Change::Synced, status.st_ino);
  // Each sync keeps its own copy of the contents. If 100 bytes are in use, this copy starts at
  // 100, and the replay ends up with the last one for the inode.
  event.ContentAt = journal.Used;
  event.ContentLength = contents.size();
  std::memcpy(journal.Contents + journal.Used, contents.data(), contents.size());
  journal.Used += contents.size();
}

// The calls that change what a cut leaves, journaled as they are made.
FileSystemCalls Journaling() {
  FileSystemCalls calls = SystemFileCalls;
  calls.OpenAt.Function = [](int directory, const char* name, int flags, mode_t mode) {
    int descriptor = SystemFileCalls.OpenAt.Function(directory, name, flags, mode);
    if (descriptor >= 0 && (flags & O_CREAT) != 0) Add(Change::Created, InodeOf(descriptor), name);
    return descriptor;
  };
  calls.Write.Function = [](int descriptor, const void* bytes, size_t count) {
    // Journaled before the write is made, so the contents count as unsynced even when the write
    // fails or is cut short.
    Add(Change::Written, InodeOf(descriptor));
    return SystemFileCalls.Write.Function(descriptor, bytes, count);
  };
  calls.Fsync.Function = [](int descriptor) {
    int result = SystemFileCalls.Fsync.Function(descriptor);
    if (result == 0) RecordSync(descriptor);
    return result;
  };
  calls.RenameAt.Function = [](int directory, const char* from, const char* to) {
    struct stat moved;
    // The inode has to be looked up before the rename, as `from` no longer leads to it afterwards.
    bool known = SystemFileCalls.FstatAt.Function(directory, from, &moved) == 0;
    int result = SystemFileCalls.RenameAt.Function(directory, from, to);
    if (result == 0 && known) Add(Change::Renamed, moved.st_ino, to, from);
    return result;
  };
  calls.UnlinkAt.Function = [](int directory, const char* name) {
    int result = SystemFileCalls.UnlinkAt.Function(directory, name);
    if (result == 0) Add(Change::Removed, 0, name);
    return result;
  };
  return calls;
}

// One change of a name: `Name` now leads to `Inode`, or to nothing (0).
struct NameChange {
  std::string Name;
  ino_t Inode;
};

void Apply(std::map<std::string, ino_t>& entries, const NameChange& change) {
  if (change.Inode == 0) entries.erase(change.Name);
  else entries[change.Name] = change.Inode;
}

}  // namespace

PowerCutFiles::PowerCutFiles(int cut) {
  Journal& journal = Shared();
  // The counters are shared by every PowerCutFiles, so starting a new one discards the journal of
  // the last. Old events and contents stay in place but are no longer reached.
  journal.Calls = journal.Count = 0;
  journal.Used = 0;
  cutAt = cut;
  FileCalls = Journaling();
  PosixCall::Before = Step;
}

PowerCutFiles::~PowerCutFiles() {
  PosixCall::Before = nullptr;
  // Puts back the system's own table, not whatever was installed before, so these objects do not
  // nest.
  FileCalls = SystemFileCalls;
}

int PowerCutFiles::Calls() { return Shared().Calls; }

// The first loop replays the journal into `durable`, keeping name changes since the last directory
// sync in `unsynced`; the second applies those one at a time, so n changes give n + 1 listings.
// Say "game" holds "old", and "tmp" is created, written, synced as "new" and renamed to "game"
// with no directory sync. That is three changes and four listings: game old; game old and tmp new;
// game and tmp both new; game new alone.
std::vector<Listing> ListingsAfterTheCut(const std::map<std::string, std::string>& before) {
  // The directory as it was: every name's file on the disk, under a stand-in inode.
  std::map<std::string, ino_t> durable;
  std::map<ino_t, std::optional<std::string>> contents;
  ino_t standIn = 1;
  for (const auto& [name, bytes] : before) {
    durable[name] = standIn;
    contents[standIn++] = bytes;
  }
  std::vector<NameChange> unsynced;
  const Journal& journal = Shared();
  for (int i = 0; i < journal.Count; ++i) {
    const Event& event = journal.Events[i];
    switch (event.What) {
      case Change::Created:
        unsynced.push_back({event.Name, event.Inode});
        contents[event.Inode] = std::nullopt;
        break;
      case Change::Renamed:
        unsynced.push_back({event.Name, event.Inode});
        // The new name is added before the old one goes, so a cut between the two shows the file
        // under both names and never under neither.
        unsynced.push_back({event.From, 0});
        break;
      case Change::Removed:
        unsynced.push_back({event.Name, 0});
        break;
      case Change::Written:
        // A write after a sync makes the synced copy useless, since the disk may hold any mix of
        // old and new bytes.
        contents[event.Inode] = std::nullopt;
        break;
      case Change::Synced:
        contents[event.Inode] = std::string(journal.Contents + event.ContentAt, event.ContentLength);
        break;
      case Change::DirectorySynced:
        // Applied in the order they were made, because a later change may replace or remove a name
        // set by an earlier one.
        for (const NameChange& change : unsynced) Apply(durable, change);
        unsynced.clear();
        break;
    }
  }
  std::vector<Listing> listings;
  std::map<std::string, ino_t> entries = durable;
  for (size_t reached = 0;; ++reached) {
    Listing listing;
    // An inode without an entry in `contents` was never created, written or synced in the journal,
    // so its bytes are listed as not known.
    for (const auto& [name, inode] : entries)
      listing[name] = contents.count(inode) ? contents[inode] : std::nullopt;
    listings.push_back(listing);
    if (reached == unsynced.size()) break;
    Apply(entries, unsynced[reached]);
  }
  return listings;
}

// Walks back from the end, where the latest directory sync or name change decides. Writes and file
// syncs are passed over, and a journal without name changes counts as synced.
bool EveryRenameSynced() {
  const Journal& journal = Shared();
  for (int i = journal.Count - 1; i >= 0; --i) {
    Change what = journal.Events[i].What;
    if (what == Change::DirectorySynced) return true;
    if (what == Change::Renamed || what == Change::Created || what == Change::Removed) return false;
  }
  return true;
}
