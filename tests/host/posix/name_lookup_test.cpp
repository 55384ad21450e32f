#include "host/posix/name_lookup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scratch_directory.hpp"

namespace {

// Where the run holds the ids of a game's placer, the entry the game's name
// names must still be that placer's when the walk reaches it: one put in its
// place since, by anyone else, is refused before anything behind it is walked.
TEST(NameLookup, AnEntryOfAnyoneButThePlacerIsRefusedWhereThePlacersIdsAreHeld) {
  ScratchDirectory dir;
  dir.Write("game", "a game\r\n");
  ASSERT_EQ(symlink("game", dir.PathOf("link").c_str()), 0);
  const uid_t self = geteuid(), someoneElse = self + 1;
  struct Case {
    const char* What;
    const char* Name;
    uid_t Placer;
    EntryOwner Owner;
    FileFailure Expected;
    bool Found;
  };
  const Case cases[] = {
      {"the placer's game", "game", self, EntryOwner::User, FileFailure::None, true},
      {"the placer's link to its game", "link", self, EntryOwner::User, FileFailure::None, true},
      {"another's game", "game", someoneElse, EntryOwner::User, FileFailure::PlacerChanged, false},
      {"another's link", "link", someoneElse, EntryOwner::User, FileFailure::PlacerChanged, false},
      {"nothing there", "absent", someoneElse, EntryOwner::User, FileFailure::None, false},
      {"another's game, where any entry may be", "game", someoneElse, EntryOwner::Any, FileFailure::None, true},
  };
  int directory = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    LookedUp found;
    EXPECT_EQ(LookUp(directory, c.Name, c.Placer, c.Owner, found), c.Expected);
    EXPECT_EQ(found.Descriptor >= 0, c.Found);
    Forget(found);
  }
  close(directory);
}

}  // namespace
