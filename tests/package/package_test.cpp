// What `make install` puts under its prefix, what `make uninstall` takes
// away again, and the Debian package, which holds the same files under /usr.
// One test: the install and the package both build in the one build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"

namespace {

// Runs make and cpack as child processes and holds what they lay down against one table,
// Installed. The install half fills a scratch prefix, compares names and contents, runs the
// nightly service's command, then uninstalls and looks for leftovers. The package half lists and
// unpacks the .deb, compares names and modes with the same table, repeats the content check on the
// unpacked tree, and ends with the control fields, lintian and the units. A failed ASSERT leaves
// just the helper it stands in, so the package is still tried after a failed install.
struct InstalledFile {
  std::string Path;  // under the prefix
  std::string Source;
  bool Compressed;
  const char* Mode;  // as dpkg-deb lists it
};

// Rows stay in byte order of Path, capitals before small letters (README.md before changelog.gz),
// because sorted lists are compared with the rows as they stand. An empty Source marks the
// program, which has no file in the source tree to compare with.
const InstalledFile Installed[] = {
    {"bin/kelvor", "", false, "-rwxr-xr-x"},
    {"lib/systemd/system/kelvor-nightly@.service", "packaging/systemd/kelvor-nightly@.service", false, "-rw-r--r--"},
    {"lib/systemd/system/kelvor-nightly@.timer", "packaging/systemd/kelvor-nightly@.timer", false, "-rw-r--r--"},
    {"sbin/kelvor-nightly", "examples/kelvor-nightly", false, "-rwxr-xr-x"},
    {"share/doc/kelvor/README.md", "README.md", false, "-rw-r--r--"},
    {"share/doc/kelvor/changelog.gz", "packaging/changelog", true, "-rw-r--r--"},
    {"share/doc/kelvor/copyright", "packaging/copyright", false, "-rw-r--r--"},
    {"share/man/man1/kelvor.1.gz", "man/kelvor.1", true, "-rw-r--r--"},
    {"share/man/man8/kelvor-nightly.8.gz", "man/kelvor-nightly.8", true, "-rw-r--r--"},
};

std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> files;
  // Directories are left out, so an empty one left behind does not show in the result.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(std::filesystem::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Joins without a separator: a prefix brings its own slash, as "./usr/" does, and an empty one
// gives the relative paths that FilesUnder returns.
std::vector<std::string> InstalledPaths(const std::string& prefix) {
  std::vector<std::string> paths;
  for (const InstalledFile& file : Installed) paths.push_back(prefix + file.Path);
  return paths;
}

// Each file as its source has it, and the program stripped and working.
void ExpectAsBuilt(const std::string& prefix) {
  for (const InstalledFile& file : Installed) {
    if (file.Source.empty()) continue;
    ProgramRun read = RunProgram({file.Compressed ? "zcat" : "cat", prefix + "/" + file.Path});
    std::string source = ReadWholeFile(KELVOR_SOURCE_DIR "/" + file.Source);
    // An empty source would equal the empty output of a cat that failed, so it counts as a failure
    // too.
    EXPECT_TRUE(!source.empty() && read.Out == source) << file.Path;
  }
  const std::string program = prefix + "/bin/kelvor";
  ProgramRun sections = RunProgram({"readelf", "-S", "--wide", program});
  // Checked before the searches below, which would also find no symbols in the output of a readelf
  // that failed.
  EXPECT_EQ(sections.Status, 0) << sections.Err;
  EXPECT_EQ(sections.Out.find(".symtab"), std::string::npos) << "not stripped";
  EXPECT_EQ(sections.Out.find(".debug_"), std::string::npos) << "not stripped";
  ScratchDirectory empty;
  ProgramRun syntax = RunProgram({program}, {empty.Path()});
  EXPECT_EQ(syntax.Status, 0);
  EXPECT_NE(syntax.Err.find("SYNTAX: KELVOR game"), std::string::npos) << syntax.Err;
}

// The units as the package installs them, under `root`, for one game
// directory, with the drop-in a sysop adds for the games' owner: systemd's
// own check of them finds nothing, the program they start included. The
// targets they name are the host's.
void ExpectUnitsVerify(const std::string& root) {
  // The skip returns from this helper alone, and so do the ASSERTs below; the caller runs it last,
  // so no other check is lost.
  if (RunProgram({"sh", "-c", "command -v systemd-analyze"}).Status != 0)
    GTEST_SKIP() << "no systemd-analyze here to check the units with";
  const std::string units = root + "/usr/lib/systemd/system";
  // With --root, systemd-analyze looks for units under that directory, so the targets and slices
  // the units refer to have to be there as well.
  ProgramRun targets = RunProgram({"sh", "-c", "cp /usr/lib/systemd/system/*.target /usr/lib/systemd/system/*.slice " + units});
  ASSERT_EQ(targets.Status, 0) << targets.Err;
  std::filesystem::create_directories(root + "/etc/systemd/system/kelvor-nightly@.service.d");
  WriteWholeFile(root + "/etc/systemd/system/kelvor-nightly@.service.d/owner.conf", "[Service]\nUser=bbs\n");
  // Escaping drops the leading slash and turns the others into dashes: /bbs/doors/war becomes
  // bbs-doors-war, the instance name used for both units below.
  ProgramRun instance = RunProgram({"systemd-escape", "-p", "/bbs/doors/war"});
  ASSERT_EQ(instance.Out, "bbs-doors-war\n");
  ProgramRun verify = RunProgram({"systemd-analyze", "verify", "--man=no", "--root=" + root,
                                  "kelvor-nightly@bbs-doors-war.service", "kelvor-nightly@bbs-doors-war.timer"});
  EXPECT_EQ(verify.Status, 0) << verify.Out << verify.Err;
  // Warnings can come with status 0, so the error stream has to be empty as well.
  EXPECT_EQ(verify.Err, "");
}

// A make of its own, not a part of whatever make runs the tests.
ProgramRun Make(const char* target, const std::string& prefix) {
  // BUILD and PREFIX stand on make's command line, where they override assignments in the
  // Makefile.
  return RunProgram({"env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL", "make", "-s", "-C",
                     KELVOR_SOURCE_DIR, target, "BUILD=" KELVOR_BUILD_DIR, "PREFIX=" + prefix});
}

// What the installed service starts, run as systemd would in its game
// directory: a night a corrupted timeclock stopped fails it, so the timer's
// failed night is seen (systemctl --failed, OnFailure=).
void ExpectTheServiceFailsAFailedNight(const std::string& prefix) {
  const std::string unit = ReadWholeFile(prefix + "/lib/systemd/system/kelvor-nightly@.service");
  const size_t start = unit.find("\nExecStart=");
  ASSERT_NE(start, std::string::npos) << unit;
  // The 11 is the length of "\nExecStart=", newline included. With start at 50 and the next
  // newline at 90, the command is the 29 characters from 61 to 89.
  std::string command = unit.substr(start + 11, unit.find('\n', start + 1) - start - 11);
  ScratchDirectory games;
  games.Write("WAR01.DAT", GameWithTimeclock(1, RealLine(Days(100000))));
  // %f is systemd's specifier for the instance name unescaped into a path; the shell does not know
  // it, so the scratch directory is put in at every place it occurs.
  for (size_t at; (at = command.find("%f")) != std::string::npos;) command.replace(at, 2, games.Path());
  // The prefix's sbin and bin come first in PATH, so commands looked up by name are the installed
  // ones before any on the host.
  ProgramRun night = RunProgram(
      {"sh", "-c", command},
      {games.Path(), {"PATH=" + prefix + "/sbin:" + prefix + "/bin:" + std::getenv("PATH")}});
  EXPECT_EQ(night.Status, 65) << command << "\n" << night.Out << night.Err;
  EXPECT_NE(night.Out.find("Timeclock or game 1 corrupted!"), std::string::npos) << night.Out;
}

void ExpectInstallAndUninstall() {
  ScratchDirectory prefix;
  ProgramRun install = Make("install", prefix.Path());
  ASSERT_EQ(install.Status, 0) << install.Out << install.Err;
  EXPECT_EQ(FilesUnder(prefix.Path()), InstalledPaths(""));
  ExpectAsBuilt(prefix.Path());
  ExpectTheServiceFailsAFailedNight(prefix.Path());
  ProgramRun uninstall = Make("uninstall", prefix.Path());
  EXPECT_EQ(uninstall.Status, 0) << uninstall.Out << uninstall.Err;
  EXPECT_EQ(FilesUnder(prefix.Path()), std::vector<std::string>{});
  // FilesUnder does not report empty directories, so the program's own documentation directory is
  // looked for by name.
  EXPECT_FALSE(std::filesystem::exists(prefix.PathOf("share/doc/kelvor")));
}

// The lines of `dpkg-deb -c`: mode, owner, size, date, time, path.
struct Entry {
  std::string Mode, Owner, Path;
};

std::vector<Entry> Listed(const std::string& listing) {
  std::vector<Entry> entries;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Entry entry;
    std::string size, date, time;
    // Reading by words ends the path at its first space; size, date and time are read just to step
    // over them.
    words >> entry.Mode >> entry.Owner >> size >> date >> time >> entry.Path;
    entries.push_back(entry);
  }
  return entries;
}

void ExpectDebianPackage() {
  ScratchDirectory out;
  ProgramRun pack = RunProgram(
      {"cpack", "-G", "DEB", "-B", out.Path(), "--config", KELVOR_BUILD_DIR "/CPackConfig.cmake"}, {out.Path()});
  ASSERT_EQ(pack.Status, 0) << pack.Out << pack.Err;
  std::string deb;
  for (const std::string& name : out.Names())
    if (name.ends_with(".deb")) deb = out.PathOf(name);
  ASSERT_FALSE(deb.empty()) << pack.Out;

  ProgramRun list = RunProgram({"dpkg-deb", "-c", deb});
  ASSERT_EQ(list.Status, 0) << list.Err;
  std::vector<std::string> files;
  for (const Entry& entry : Listed(list.Out)) {
    EXPECT_EQ(entry.Owner, "root/root") << entry.Path;
    // Directories have their mode checked here and stay out of the file list, since the table has
    // no rows for them.
    if (entry.Mode[0] == 'd') {
      EXPECT_EQ(entry.Mode, "drwxr-xr-x") << entry.Path;
      continue;
    }
    files.push_back(entry.Path);
    // A file without a row passes this loop unchecked; the comparison of the whole lists below
    // catches it.
    for (const InstalledFile& file : Installed) {
      if (entry.Path == "./usr/" + file.Path) {
        EXPECT_EQ(entry.Mode, file.Mode) << entry.Path;
      }
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, InstalledPaths("./usr/"));
  // The unpacked tree serves twice: its usr as the prefix for ExpectAsBuilt, and the whole as the
  // root for ExpectUnitsVerify.
  ASSERT_EQ(RunProgram({"dpkg-deb", "-x", deb, out.PathOf("root")}).Status, 0);
  ExpectAsBuilt(out.PathOf("root/usr"));

  ProgramRun control = RunProgram({"dpkg-deb", "-f", deb, "Package", "Version", "Depends"});
  EXPECT_EQ(control.Out.find("Package: kelvor\n"), 0u) << control.Out;
  std::string changelog = ReadWholeFile(KELVOR_SOURCE_DIR "/packaging/changelog");
  // Takes the text between the first parentheses: in "kelvor (2.40-1)" they stand at 7 and 14,
  // which gives the 6 characters from 8, "2.40-1".
  std::string version = changelog.substr(changelog.find('(') + 1, changelog.find(')') - changelog.find('(') - 1);
  EXPECT_NE(control.Out.find("\nVersion: " + version + "\n"), std::string::npos) << "the changelog's top entry";
  EXPECT_NE(control.Out.find("libc6"), std::string::npos) << control.Out;

  ProgramRun lintian = RunProgram({"lintian", "--fail-on", "error,warning", deb});
  EXPECT_EQ(lintian.Status, 0) << lintian.Out << lintian.Err;
  ExpectUnitsVerify(out.PathOf("root"));
}

TEST(Package, InstallUninstallAndTheDebianPackageHoldTheSameFiles) {
  if (UnderEmulator()) GTEST_SKIP() << "a package is made on the machine it is for; make dist-check tries the cross builds";
  ExpectInstallAndUninstall();
  ExpectDebianPackage();
}

}  // namespace
