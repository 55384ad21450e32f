/*
 * Walks a directory in the kernel's raw records, through one static buffer that each read refills.
 * A visitor must therefore copy a name it keeps, and must not start another walk.
 */
#include "host/posix/directory_entries.hpp"

#include <dirent.h>

#include "host/posix/file_calls.hpp"

namespace {

alignas(dirent64) char entries[32768];

bool MayLeadToAFile(unsigned char type) { return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN; }

}  // namespace

void ForEachEntry(int directory, EntryVisitor visit, void* context) {
  int listing = FileCalls.OpenListing(directory);
  if (listing < 0) return;
  for (ssize_t length; (length = FileCalls.ReadDirectory(listing, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      // Records vary in length; each tells where the next begins.
      at += entry->d_reclen;
      if (MayLeadToAFile(entry->d_type)) visit(entry->d_name, context);
    }
  }
  FileCalls.Close(listing);
}
