#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What a power cut leaves of one directory. While a PowerCutFiles lives, the
// game files' calls go to the system as usual and are journaled: what
// each made durable (a file's contents at its fsync, the directory's entries
// at the directory's fsync) and what it only changed (writes, new names,
// renames, removals). The journal lives in memory shared with forked
// children, and the cut, at a chosen call, ends the child before that call,
// as the power would. The file system is taken to keep the changes of names
// in their order: after a cut, any first part of the changes not yet synced
// may have reached the disk, and no unsynced contents have.
class PowerCutFiles {
 public:
  // `cutAt`: the 1-based call before which the power goes; 0 for none.
  explicit PowerCutFiles(int cutAt);
  ~PowerCutFiles();
  PowerCutFiles(const PowerCutFiles&) = delete;
  PowerCutFiles& operator=(const PowerCutFiles&) = delete;

  // The calls made so far, in this process or in a child.
  static int Calls();
};

// The contents each name of a directory may come back with after the cut:
// one directory listing per order of changes that may have reached the
// disk, a name mapped to its file's contents, or to nothing when its
// contents are not known to be on the disk. `before` is the directory as it
// was, durable, when the journal began.
using Listing = std::map<std::string, std::optional<std::string>>;  // nullopt: not known to be on the disk
std::vector<Listing> ListingsAfterTheCut(const std::map<std::string, std::string>& before);

// Whether, when the journal ends, every change of a name has been synced.
bool EveryRenameSynced();
