// The cost of a failure at each call of the POSIX file table, from the
// documentation: what a failure leaves (docs/reliability.md), the save's
// steps (docs/save.md), and the errors' numbers (the README's table).
#include "support/fault_costs.hpp"

#include "host/posix/file_calls.hpp"

namespace {

using enum FaultCost;

const CallCost Costs[] = {
    {"OpenAt", "open", Reported, &FileCalls.OpenAt.Facts},
    // Listing the directory for dead runs' files costs nothing.
    {"OpenListing", "open", None, &FileCalls.OpenListing.Facts},
    // Closing: the descriptor is gone all the same, and what was written is on the disk already.
    {"Close", "close", None, &FileCalls.Close.Facts},
    {"ReadAt", "read", Reported, &FileCalls.ReadAt.Facts},
    {"Write", "write", Reported, &FileCalls.Write.Facts},
    {"Fsync", "fsync", Reported, &FileCalls.Fsync.Facts},
    {"Fstat", "fstat", Reported, &FileCalls.Fstat.Facts},
    {"FstatAt", "fstatat", Reported, &FileCalls.FstatAt.Facts},
    {"ReadLink", "readlink", Reported, &FileCalls.ReadLink.Facts},
    {"AccessWriteAt", "access", Reported, &FileCalls.AccessWriteAt.Facts},
    // An owner the runner may not give away: the new file stays its own, in the game's group where it may.
    {"Fchown", "fchown", NoneIfNotPermitted, &FileCalls.Fchown.Facts},
    {"Fchmod", "fchmod", Reported, &FileCalls.Fchmod.Facts},
    // A share's refusal (EACCES, EPERM, EBUSY) is asked again with the game closed.
    {"RenameAt", "rename", RefusalAskedAgain, &FileCalls.RenameAt.Facts},
    {"UnlinkAt", "unlink", CleansUp, &FileCalls.UnlinkAt.Facts},
    // A replacement's own lock, which only keeps another run's sweep off it, costs nothing.
    {"LockExclusive", "flock", None, &FileCalls.LockExclusive.Facts},
    // The game's locks: another's hold is waited for, a refused lock stops the game.
    {"LockGame", "flock", WaitedIfHeld, &FileCalls.LockGame.Facts},
    {"LockRecordsShared", "lock", WaitedIfHeld, &FileCalls.LockRecordsShared.Facts},
    {"ListAttributes", "listxattr", Reported, &FileCalls.ListAttributes.Facts},
    {"GetAttribute", "getxattr", Reported, &FileCalls.GetAttribute.Facts},
    // A directory's default access list that cannot be told counts as there: nothing is lost.
    {"AttributeSize", "getxattr", None, &FileCalls.AttributeSize.Facts},
    {"SetAttribute", "setxattr", Reported, &FileCalls.SetAttribute.Facts},
    {"RemoveAttribute", "removexattr", Reported, &FileCalls.RemoveAttribute.Facts},
    {"ReadDirectory", "getdents", None, &FileCalls.ReadDirectory.Facts},
};

}  // namespace

std::span<const CallCost> CallCosts() { return Costs; }

// Every entry is a call's facts and its function: one size for all.
std::size_t EntriesOfTheFileTable() { return sizeof(FileSystemCalls) / sizeof(PosixSystemCall<int(int)>); }
