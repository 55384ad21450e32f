// The cost of a failure at each call of the Windows file table, from the
// documentation: what a failure leaves (docs/reliability.md), the save's
// steps (docs/save.md), and the errors' numbers (the README's table).
#include "support/fault_costs.hpp"

#include "host/windows/file_calls.hpp"

namespace {

using enum FaultCost;

const CallCost Costs[] = {
    {"OpenCurrentDirectory", "open", Reported, &FileCalls.OpenCurrentDirectory.Facts},
    {"OpenAt", "open", Reported, &FileCalls.OpenAt.Facts},
    // Listing the directory for dead runs' files costs nothing.
    {"OpenListing", "open", None, &FileCalls.OpenListing.Facts},
    // Closing: the handle is gone all the same, and what was written is on the disk already.
    {"Close", "close", None, &FileCalls.Close.Facts},
    {"ReadAt", "read", Reported, &FileCalls.ReadAt.Facts},
    {"Write", "write", Reported, &FileCalls.Write.Facts},
    {"Flush", "flush", Reported, &FileCalls.Flush.Facts},
    {"Information", "information", Reported, &FileCalls.Information.Facts},
    {"GetSecurity", "getsecurity", Reported, &FileCalls.GetSecurity.Facts},
    {"SetSecurity", "setsecurity", Reported, &FileCalls.SetSecurity.Facts},
    {"SetAttributes", "attributes", Reported, &FileCalls.SetAttributes.Facts},
    // A share's refusal is asked again with the game closed.
    {"Rename", "rename", RefusalAskedAgain, &FileCalls.Rename.Facts},
    {"Delete", "delete", CleansUp, &FileCalls.Delete.Facts},
    {"ListDirectory", "list", None, &FileCalls.ListDirectory.Facts},
};

}  // namespace

std::span<const CallCost> CallCosts() { return Costs; }

// Every entry is a call's facts and its function: one size for all.
std::size_t EntriesOfTheFileTable() { return sizeof(FileSystemCalls) / sizeof(WindowsSystemCall<DWORD(HANDLE)>); }
