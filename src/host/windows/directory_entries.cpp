/*
 * Lists a directory one buffer at a time and passes on the names that are not directories.
 */
#include "host/windows/directory_entries.hpp"

#include "host/windows/file_calls.hpp"
#include "host/windows/name_lookup.hpp"

namespace {

// Shared by every listing, so a visitor that starts another one would overwrite the records still
// being walked.
alignas(FILE_FULL_DIR_INFO) char entries[32768];

void VisitEach(EntryVisitor visit, void* context) {
  for (size_t at = 0;;) {
    const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(entries + at);
    char name[HostNameCapacity + 1];
    // FileNameLength counts bytes, and the name has no terminator: 10 bytes are 5 characters.
    if ((entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        NarrowName(entry->FileName, entry->FileNameLength / sizeof(wchar_t), name)) {
      visit(name, context);
    }
    if (entry->NextEntryOffset == 0) return;
    at += entry->NextEntryOffset;
  }
}

}  // namespace

void ForEachEntry(HANDLE directory, EntryVisitor visit, void* context) {
  HANDLE listing;
  if (FileCalls.OpenListing(directory, &listing) != 0) return;
  // Only the first call restarts the listing; the end and a failure both stop the loop.
  for (bool first = true; FileCalls.ListDirectory(listing, entries, sizeof entries, first) == 0; first = false)
    VisitEach(visit, context);
  FileCalls.Close(listing);
}
