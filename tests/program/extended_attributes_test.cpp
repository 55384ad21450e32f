// A save puts a new file in the game's place: the new file carries the
// game's access control list and extended attributes, as well as its owner,
// group and mode, or the sysop's grants would quietly vanish each night.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

// What the game's own tools and stat show of its file.
struct Metadata {
  std::string Acl;         // getfacl
  std::string Attributes;  // getfattr, every namespace
  mode_t Mode = 0;
  uid_t Owner = 0;
  gid_t Group = 0;
  bool operator==(const Metadata&) const = default;
};

void PrintTo(const Metadata& metadata, std::ostream* out) {
  *out << "mode " << std::oct << metadata.Mode << std::dec << ", owner " << metadata.Owner << ":"
       << metadata.Group << "\n"
       << metadata.Acl << metadata.Attributes;
}

Metadata MetadataOf(const ScratchDirectory& dir, const std::string& name) {
  struct stat status = {};
  stat(dir.PathOf(name).c_str(), &status);
  return {RunProgram({"getfacl", name}, {dir.Path()}).Out,
          RunProgram({"getfattr", "--dump", "--match=-", name}, {dir.Path()}).Out, status.st_mode & 07777,
          status.st_uid, status.st_gid};
}

struct AclCase {
  const char* What;
  std::vector<std::string> Setfacl;
};

TEST(Save, KeepsTheAccessControlListAndExtendedAttributes) {
  const AclCase cases[] = {
      // The mask widens to rw-, and the mode's group bits with it (0660).
      {"a named user, the mask made to fit", {"-m", "u:1234:rw"}},
      // The mask stays r-- (0640): the named user's w is not in effect.
      {"a named user beyond the mask", {"-n", "-m", "u:1234:rw"}},
  };
  for (const AclCase& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    const std::string game = JoinLines(SampleGameLines(1));
    dir.Write("WAR01.DAT", game);
    chown(dir.PathOf("WAR01.DAT").c_str(), 65534, 65534);
    chmod(dir.PathOf("WAR01.DAT").c_str(), 0640);
    std::vector<std::string> setfacl = {"setfacl"};
    setfacl.insert(setfacl.end(), c.Setfacl.begin(), c.Setfacl.end());
    setfacl.push_back("WAR01.DAT");
    ProgramRun acl = RunProgram(setfacl, {dir.Path()});
    if (acl.Status != 0) GTEST_SKIP() << "no access control lists here: " << acl.Err;
    ASSERT_EQ(RunProgram({"setfattr", "-n", "user.origin", "-v", "sysop", "WAR01.DAT"}, {dir.Path()}).Status,
              0);
    const Metadata before = MetadataOf(dir, "WAR01.DAT");
    ASSERT_NE(before.Acl.find("user:1234:rw-"), std::string::npos) << before.Acl;

    ProgramRun run = RunKelvor({"1"}, {dir.Path()});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(ShapeAgainst(dir.Read("WAR01.DAT"), game), GameShape::New);
    EXPECT_EQ(MetadataOf(dir, "WAR01.DAT"), before);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR01.DAT"});
  }
}

}  // namespace
