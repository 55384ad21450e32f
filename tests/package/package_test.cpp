// What `make install` puts under its prefix and what `make uninstall` takes
// away again; the Debian packages `make deb` builds, for this machine and
// cross-built for a Raspberry Pi, installed into a scratch root and purged;
// the logrotate stanza; and the systemd units, fenced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/run_window.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"
#include "support/unit_settings.hpp"

namespace {

struct InstalledFile {
  std::string Path;    // under the prefix
  std::string Source;  // empty: a program of the build
  bool Compressed;
};

const InstalledFile Installed[] = {
    {"bin/kelvor", "", false},
    {"lib/systemd/system/kelvor-nightly@.service", "packaging/systemd/kelvor-nightly@.service", false},
    {"lib/systemd/system/kelvor-nightly@.timer", "packaging/systemd/kelvor-nightly@.timer", false},
    {"sbin/kelvor-nightly", "", false},
    {"share/doc/kelvor/README.md", "README.md", false},
    {"share/doc/kelvor/changelog.gz", "debian/changelog", true},
    {"share/doc/kelvor/copyright", "debian/copyright", false},
    {"share/man/man1/kelvor.1.gz", "man/kelvor.1", true},
    {"share/man/man8/kelvor-nightly.8.gz", "man/kelvor-nightly.8", true},
};

// The package's files, as `dpkg-deb -c` lists them: debhelper installs the
// documents its way (compressed), the units where this release looks.
struct PackagedFile {
  std::string Path, Mode, Source;
  bool Compressed;
};

const PackagedFile Packaged[] = {
    {"./etc/logrotate.d/kelvor", "-rw-r--r--", "debian/kelvor.logrotate", false},
    {"./lib/systemd/system/kelvor-nightly@.service", "-rw-r--r--", "packaging/systemd/kelvor-nightly@.service", false},
    {"./lib/systemd/system/kelvor-nightly@.timer", "-rw-r--r--", "packaging/systemd/kelvor-nightly@.timer", false},
    {"./usr/bin/kelvor", "-rwxr-xr-x", "", false},
    {"./usr/sbin/kelvor-nightly", "-rwxr-xr-x", "", false},
    {"./usr/share/doc/kelvor/README.md.gz", "-rw-r--r--", "README.md", true},
    {"./usr/share/doc/kelvor/changelog.gz", "-rw-r--r--", "debian/changelog", true},
    {"./usr/share/doc/kelvor/copyright", "-rw-r--r--", "debian/copyright", false},
    {"./usr/share/man/man1/kelvor.1.gz", "-rw-r--r--", "man/kelvor.1", true},
    {"./usr/share/man/man8/kelvor-nightly.8.gz", "-rw-r--r--", "man/kelvor-nightly.8", true},
};

std::vector<std::string> FilesUnder(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (!entry.is_directory() || entry.is_symlink())
      files.push_back(entry.path().lexically_relative(root).string());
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

// The same bytes as `source`; a service's ExecStart= names the night in
// the sbin of the prefix it was installed under.
void ExpectSameAsSource(const std::string& path, const std::string& source, bool compressed,
                        const std::string& prefix = "/usr") {
  ProgramRun read = RunProgram({compressed ? "zcat" : "cat", path});
  std::string bytes = ReadWholeFile(KELVOR_SOURCE_DIR "/" + source);
  const std::string start = "\nExecStart=/usr/sbin/";
  if (const size_t at = bytes.find(start); source.ends_with(".service") && at != std::string::npos)
    bytes.replace(at, start.size(), "\nExecStart=" + prefix + "/sbin/");
  EXPECT_TRUE(!bytes.empty() && read.Out == bytes) << path;
}

// A program, stripped.
void ExpectStripped(const std::string& program) {
  ProgramRun sections = RunProgram({"readelf", "-S", "--wide", program});
  EXPECT_EQ(sections.Status, 0) << program << ": " << sections.Err;
  EXPECT_EQ(sections.Out.find(".symtab"), std::string::npos) << program << " not stripped";
  EXPECT_EQ(sections.Out.find(".debug_"), std::string::npos) << program << " not stripped";
}

// Stripped, and says its syntax.
void ExpectAWorkingProgram(const std::string& program, const std::vector<std::string>& emulator = {}) {
  ExpectStripped(program);
  ScratchDirectory empty;
  std::vector<std::string> command = emulator;
  command.push_back(program);
  ProgramRun syntax = RunProgram(command, {empty.Path()});
  EXPECT_EQ(syntax.Status, 0);
  EXPECT_NE(syntax.Err.find("SYNTAX: KELVOR game"), std::string::npos) << syntax.Err;
}

// The night program of the build, stripped (which changes its bytes), so
// known by what it says of itself.
void ExpectTheBuiltNight(const std::string& program, const std::vector<std::string>& emulator = {}) {
  ExpectStripped(program);
  std::vector<std::string> command = emulator;
  command.insert(command.end(), {program, "--version"});
  const ProgramRun installed = RunProgram(command), built = RunProgram({KELVOR_NIGHTLY_BINARY, "--version"});
  EXPECT_EQ(installed.Status, 0) << installed.Err;
  EXPECT_EQ(built.Status, 0) << built.Err;
  EXPECT_TRUE(!built.Out.empty() && installed.Out == built.Out) << program << ": " << installed.Out;
}

// Installed below `root` under `prefix`.
void ExpectAsBuilt(const std::string& root, const std::string& prefix) {
  for (const InstalledFile& file : Installed)
    if (!file.Source.empty()) ExpectSameAsSource(root + prefix + "/" + file.Path, file.Source, file.Compressed, prefix);
  ExpectAWorkingProgram(root + prefix + "/bin/kelvor");
  ExpectTheBuiltNight(root + prefix + "/sbin/kelvor-nightly");
}

// Root's log directory: root's alone, so that no account reaches the log to
// hard-link it.
void ExpectRootsLogDirectory(const std::string& path) {
  struct stat status {};
  ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
  EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
  EXPECT_EQ(status.st_mode & 07777, 0750u) << path;
  EXPECT_EQ(status.st_uid, geteuid()) << path;
  EXPECT_EQ(status.st_gid, getegid()) << path;
}

std::string HostArchitecture() {
  std::string arch = RunProgram({"dpkg", "--print-architecture"}).Out;
  return arch.substr(0, arch.find('\n'));
}

// A make of its own, not a part of whatever make runs the tests.
ProgramRun Make(std::vector<std::string> arguments) {
  std::vector<std::string> command = {"env", "-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL", "make", "-s",
                                      "-C", KELVOR_SOURCE_DIR, "BUILD=" KELVOR_BUILD_DIR, "JOBS=4"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command);
}

// The unit's one ExecStart= with the game directory for %f; empty where it
// has none or several.
std::string ServiceCommand(const std::string& unit, const std::string& games) {
  const std::vector<std::string> starts = Values(UnitSettingsIn(unit), "Service", "ExecStart");
  if (starts.size() != 1) return "";
  std::string command = starts[0];
  for (size_t at; (at = command.find("%f")) != std::string::npos;) command.replace(at, 2, games);
  return command;
}

std::vector<std::string> WithKelvorOnPath(const std::string& prefix) {
  return {"PATH=" + prefix + "/bin:" + std::getenv("PATH")};
}

// The service installed below `root` under `prefix` starts the night
// installed beside it, and a night a corrupted timeclock stopped fails it,
// so the timer's failed night is seen (systemctl --failed, OnFailure=).
void ExpectTheServiceFailsAFailedNight(const std::string& root, const std::string& prefix) {
  ScratchDirectory games;
  games.Write("WAR01.DAT", GameWithTimeclock(1, RealLine(Days(100000))));
  const std::string command =
      ServiceCommand(ReadWholeFile(root + prefix + "/lib/systemd/system/kelvor-nightly@.service"), games.Path());
  ASSERT_TRUE(command.starts_with(prefix + "/sbin/kelvor-nightly ")) << command;
  ProgramRun night = RunProgram({"sh", "-c", root + command}, {"/", WithKelvorOnPath(root + prefix)});
  EXPECT_EQ(night.Status, 65) << command << "\n" << night.Out << night.Err;
  EXPECT_NE(night.Out.find("Timeclock or game 1 corrupted!"), std::string::npos) << night.Out;
}

TEST(Package, InstallMakesRootsLogDirectoryAndUninstallLeavesTheLogs) {
  if (UnderEmulator()) GTEST_SKIP() << "installed on the machine it is built for; the packages try the cross builds";
  ScratchDirectory root;
  const std::string destination = "DESTDIR=" + root.Path();
  ProgramRun install = Make({"install", destination, "PREFIX=/usr/local"});
  ASSERT_EQ(install.Status, 0) << install.Out << install.Err;
  std::vector<std::string> expected = InstalledPaths("usr/local/");
  EXPECT_EQ(FilesUnder(root.Path()), expected);
  ExpectRootsLogDirectory(root.PathOf("var/log/kelvor"));
  ExpectAsBuilt(root.Path(), "/usr/local");
  ExpectTheServiceFailsAFailedNight(root.Path(), "/usr/local");

  root.Write("var/log/kelvor/kelvor.log", "== status 0\n");
  ProgramRun uninstall = Make({"uninstall", destination, "PREFIX=/usr/local"});
  EXPECT_EQ(uninstall.Status, 0) << uninstall.Out << uninstall.Err;
  EXPECT_EQ(FilesUnder(root.Path()), std::vector<std::string>{"var/log/kelvor/kelvor.log"});
  EXPECT_FALSE(std::filesystem::exists(root.PathOf("usr/local/share/doc/kelvor")));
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

std::string TopVersion() {
  std::string changelog = ReadWholeFile(KELVOR_SOURCE_DIR "/debian/changelog");
  return changelog.substr(changelog.find('(') + 1, changelog.find(')') - changelog.find('(') - 1);
}

std::string PackageFile(const std::string& arch, const std::string& kind) {
  return KELVOR_BUILD_DIR "/deb/kelvor_" + TopVersion() + "_" + arch + "." + kind;
}

// `make deb` for `arch`, and lintian on all it made (the .changes names the
// .deb, its debug symbols and the .buildinfo), clean at every level.
void BuildPackage(const std::string& arch) {
  ProgramRun build = Make({"deb", "DEB_ARCH=" + arch});
  ASSERT_EQ(build.Status, 0) << build.Out << build.Err;
  ASSERT_TRUE(std::filesystem::exists(PackageFile(arch, "deb")));
  ProgramRun control = RunProgram({"dpkg-deb", "-f", PackageFile(arch, "deb"), "Package", "Version", "Architecture",
                                   "Depends", "Maintainer"});
  EXPECT_EQ(control.Out.find("Package: kelvor\nVersion: " + TopVersion() + "\nArchitecture: " + arch + "\n"), 0u)
      << control.Out;
  EXPECT_NE(control.Out.find("libc6 (>="), std::string::npos) << control.Out;
  EXPECT_EQ(control.Out.find("example"), std::string::npos) << control.Out;
  ProgramRun lintian = RunProgram({"lintian", "--info", "--pedantic", "--fail-on", "error,warning,info,pedantic",
                                   PackageFile(arch, "changes")});
  EXPECT_EQ(lintian.Status, 0) << lintian.Out << lintian.Err;
  EXPECT_EQ(lintian.Out, "");
}

// Installed by dpkg into a root of its own, the maintainer scripts run with
// DPKG_ROOT pointing there.
ProgramRun Dpkg(const std::string& root, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"dpkg", "--root=" + root, "--force-script-chrootless", "--force-depends",
                                      "--force-architecture"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command);
}

void MakeDpkgRoot(const ScratchDirectory& root) {
  std::filesystem::create_directories(root.PathOf("var/lib/dpkg/info"));
  std::filesystem::create_directories(root.PathOf("var/lib/dpkg/updates"));
  root.Write("var/lib/dpkg/status", "");
}

std::vector<std::string> FilesOutsideDpkg(const std::string& root) {
  std::vector<std::string> files;
  for (const std::string& file : FilesUnder(root))
    if (!file.starts_with("var/lib/dpkg/")) files.push_back(file);
  return files;
}

// The units as the package installs them, under `root`, for one game
// directory, with the drop-in a sysop adds for the games' owner: systemd's
// own check of them finds nothing, the program they start included. The
// targets they name are the host's.
void ExpectUnitsVerify(const std::string& root) {
  if (RunProgram({"sh", "-c", "command -v systemd-analyze"}).Status != 0)
    GTEST_SKIP() << "no systemd-analyze here to check the units with";
  const std::string units = root + "/lib/systemd/system";
  ProgramRun targets = RunProgram({"sh", "-c", "cp /usr/lib/systemd/system/*.target /usr/lib/systemd/system/*.slice " + units});
  ASSERT_EQ(targets.Status, 0) << targets.Err;
  std::filesystem::create_directories(root + "/etc/systemd/system/kelvor-nightly@.service.d");
  WriteWholeFile(root + "/etc/systemd/system/kelvor-nightly@.service.d/owner.conf", "[Service]\nUser=bbs\n");
  ProgramRun instance = RunProgram({"systemd-escape", "-p", "/bbs/doors/war"});
  ASSERT_EQ(instance.Out, "bbs-doors-war\n");
  ProgramRun verify = RunProgram({"systemd-analyze", "verify", "--man=no", "--root=" + root,
                                  "kelvor-nightly@bbs-doors-war.service", "kelvor-nightly@bbs-doors-war.timer"});
  EXPECT_EQ(verify.Status, 0) << verify.Out << verify.Err;
  EXPECT_EQ(verify.Err, "");
}

void ExpectPackagedFiles(const std::string& deb) {
  ProgramRun list = RunProgram({"dpkg-deb", "-c", deb});
  ASSERT_EQ(list.Status, 0) << list.Err;
  std::vector<std::string> files, directories;
  for (const Entry& entry : Listed(list.Out)) {
    EXPECT_EQ(entry.Owner, "root/root") << entry.Path;
    if (entry.Mode[0] == 'd') {
      directories.push_back(entry.Path);
      continue;
    }
    files.push_back(entry.Path);
    for (const PackagedFile& file : Packaged) {
      if (entry.Path == file.Path) {
        EXPECT_EQ(entry.Mode, file.Mode) << entry.Path;
      }
    }
  }
  std::vector<std::string> expected;
  for (const PackagedFile& file : Packaged) expected.push_back(file.Path);
  EXPECT_EQ(files, expected);
  // No unit enabled: nothing under /etc/systemd, by the package or by its scripts.
  EXPECT_TRUE(std::find(directories.begin(), directories.end(), "./var/log/kelvor/") != directories.end());
  EXPECT_TRUE(std::none_of(directories.begin(), directories.end(),
                           [](const std::string& path) { return path.starts_with("./etc/systemd"); }));
}

// Installed into a root of its own: the files, root's log directory made
// 0750 by the package, the units checked; then a timer enabled as a sysop
// does, beside another package's timer and a link of the same name that
// leads elsewhere, and a log written: a purge leaves the others alone and
// nothing of the package.
TEST(Package, TheDebianPackageInstallsItsFilesAndPurgesTheEnabledTimers) {
  if (UnderEmulator()) GTEST_SKIP() << "a package is made on the machine it is for; another test tries the cross builds";
  if (geteuid() != 0) GTEST_SKIP() << "dpkg installs and purges as root";
  ASSERT_NO_FATAL_FAILURE(BuildPackage(HostArchitecture()));
  const std::string deb = PackageFile(HostArchitecture(), "deb");
  ExpectPackagedFiles(deb);

  ScratchDirectory root;
  MakeDpkgRoot(root);
  ProgramRun install = Dpkg(root.Path(), {"-i", deb});
  ASSERT_EQ(install.Status, 0) << install.Out << install.Err;
  for (const PackagedFile& file : Packaged)
    if (!file.Source.empty()) ExpectSameAsSource(root.PathOf(file.Path), file.Source, file.Compressed);
  ExpectAWorkingProgram(root.PathOf("usr/bin/kelvor"));
  ExpectTheBuiltNight(root.PathOf("usr/sbin/kelvor-nightly"));
  ExpectRootsLogDirectory(root.PathOf("var/log/kelvor"));
  EXPECT_FALSE(std::filesystem::exists(root.PathOf("etc/systemd"))) << "a unit enabled";

  const std::string wants = root.PathOf("etc/systemd/system/timers.target.wants/");
  const std::string elsewhere = root.PathOf("etc/systemd/system/multi-user.target.wants/");
  std::filesystem::create_directories(wants);
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_symlink("/lib/systemd/system/kelvor-nightly@.timer", wants + "kelvor-nightly@bbs-doors-war.timer");
  std::filesystem::create_symlink("/usr/lib/systemd/system/kelvor-nightly@.timer", wants + "kelvor-nightly@srv-war.timer");
  std::filesystem::create_symlink("/lib/systemd/system/apt-daily.timer", wants + "apt-daily.timer");
  std::filesystem::create_symlink("/etc/systemd/system/mine@.service", elsewhere + "kelvor-nightly@mine.service");
  root.Write("var/log/kelvor/kelvor.log", "== status 0\n");
  root.Write("var/log/kelvor/kelvor.log.1.gz", "");

  ProgramRun purge = Dpkg(root.Path(), {"--purge", "kelvor"});
  ASSERT_EQ(purge.Status, 0) << purge.Out << purge.Err;
  EXPECT_EQ(FilesOutsideDpkg(root.Path()),
            (std::vector<std::string>{"etc/systemd/system/multi-user.target.wants/kelvor-nightly@mine.service",
                                      "etc/systemd/system/timers.target.wants/apt-daily.timer"}));
  EXPECT_FALSE(std::filesystem::exists(root.PathOf("var/log/kelvor")));
}

TEST(Package, TheDebianPackagesUnitsVerify) {
  if (UnderEmulator()) GTEST_SKIP() << "checked on the machine the suite is built for";
  ScratchDirectory root;
  std::filesystem::create_directories(root.PathOf("lib/systemd/system"));
  for (const char* unit : {"kelvor-nightly@.service", "kelvor-nightly@.timer"})
    std::filesystem::copy_file(std::string(KELVOR_SOURCE_DIR "/packaging/systemd/") + unit,
                               root.PathOf("lib/systemd/system/") + unit);
  std::filesystem::create_directories(root.PathOf("usr/sbin"));
  std::filesystem::copy_file(KELVOR_NIGHTLY_BINARY, root.PathOf("usr/sbin/kelvor-nightly"));
  ExpectUnitsVerify(root.Path());
}

// A game as the demo has it, and whether a run within `window` reset it:
// every player's last-played moment changed to one of a day before the run.
// Each slot has a reading of the clock of its own, so two may differ.
const std::vector<std::string> Game = SampleGameLines(2);

bool WasReset(const std::string& game, const RunWindow& window) {
  std::vector<std::string> lines = SplitLines(game);
  if (lines.size() != Game.size()) return false;
  for (int player = 1; player <= 6; ++player)
    if (lines[LastPlayedIndex(player)] == Game[LastPlayedIndex(player)] ||
        !window.HoldsLine(lines[LastPlayedIndex(player)]))
      return false;
  return true;
}

struct CrossPackage {
  const char* Arch;
  const char* Emulator;
  const char* Machine;  // as readelf -h names it
};

// Cross-built, installed into a root of their own and run under the
// emulator with the target's libraries the package depends on: the Pi's
// packages reset the games as the host's does.
TEST(Package, TheRaspberryPiPackagesInstallAndResetTheGames) {
  if (UnderEmulator()) GTEST_SKIP() << "cross-built on the build machine, not on the target";
  if (geteuid() != 0) GTEST_SKIP() << "dpkg installs as root";
  for (const CrossPackage& target : {CrossPackage{"arm64", "qemu-aarch64", "AArch64"}, CrossPackage{"armhf", "qemu-arm", "Machine:                           ARM"}}) {
    SCOPED_TRACE(target.Arch);
    ASSERT_NO_FATAL_FAILURE(BuildPackage(target.Arch));
    ScratchDirectory root;
    MakeDpkgRoot(root);
    ProgramRun install = Dpkg(root.Path(), {"-i", PackageFile(target.Arch, "deb")});
    ASSERT_EQ(install.Status, 0) << install.Out << install.Err;
    for (const char* program : {"usr/bin/kelvor", "usr/sbin/kelvor-nightly"}) {
      ProgramRun header = RunProgram({"readelf", "-h", root.PathOf(program)});
      EXPECT_NE(header.Out.find(target.Machine), std::string::npos) << program << ": " << header.Out;
    }
    ExpectAWorkingProgram(root.PathOf("usr/bin/kelvor"), {target.Emulator});
    ExpectTheBuiltNight(root.PathOf("usr/sbin/kelvor-nightly"), {target.Emulator});
    ExpectRootsLogDirectory(root.PathOf("var/log/kelvor"));

    ScratchDirectory games;
    for (const char* name : {"WAR01.DAT", "WAR02.DAT", "WAR200.DAT"}) games.Write(name, JoinLines(Game));
    RunWindow window = RunWindow::Open();
    ProgramRun night = RunProgram({target.Emulator, root.PathOf("usr/bin/kelvor"), "0"}, {games.Path()});
    window.Close();
    EXPECT_EQ(night.Status, 0) << night.Out << night.Err;
    EXPECT_NE(night.Err.find("Processing game #200"), std::string::npos) << night.Err;
    for (const char* name : {"WAR01.DAT", "WAR02.DAT", "WAR200.DAT"})
      EXPECT_TRUE(WasReset(games.Read(name), window)) << name << ":\n" << games.Read(name);
  }
}

// The package's stanza with its directory moved into `logs`.
std::string StanzaFor(const std::string& logs) {
  std::string stanza = ReadWholeFile(KELVOR_SOURCE_DIR "/debian/kelvor.logrotate");
  const std::string directory = "/var/log/kelvor/";
  const size_t at = stanza.find(directory);
  return at == std::string::npos ? "" : stanza.replace(at, directory.size(), logs + "/");
}

// logrotate, as the system runs it, rotates the night's log with the
// package's stanza, and the next night makes a fresh log the night
// accepts and writes.
TEST(Package, LogrotateRotatesTheLogAndTheNextNightWritesAFreshOne) {
  if (UnderEmulator()) GTEST_SKIP() << "run on the machine the suite is built for";
  if (geteuid() != 0) GTEST_SKIP() << "the log is root's";
  ScratchDirectory scratch;
  const std::string logs = scratch.PathOf("log/kelvor"), state = scratch.PathOf("logrotate.state");
  std::filesystem::create_directories(logs);
  ASSERT_EQ(chmod(logs.c_str(), 0750), 0);
  const std::string stanza = StanzaFor(logs);
  ASSERT_FALSE(stanza.empty());
  scratch.Write("kelvor.conf", stanza);
  ASSERT_EQ(chmod(scratch.PathOf("kelvor.conf").c_str(), 0644), 0);

  ProgramRun asShipped = RunProgram({"logrotate", "-d", "-s", state, KELVOR_SOURCE_DIR "/debian/kelvor.logrotate"});
  EXPECT_EQ(asShipped.Status, 0) << asShipped.Out << asShipped.Err;
  EXPECT_NE(asShipped.Err.find("rotating pattern: /var/log/kelvor/*.log  monthly"), std::string::npos) << asShipped.Err;

  ScratchDirectory games;
  games.Write("WAR01.DAT", JoinLines(Game));
  const std::string log = logs + "/kelvor.log";
  auto night = [&] {
    return RunProgram({KELVOR_NIGHTLY_BINARY, games.Path(), log},
                      {"/", {"PATH=" + FolderWithKelvor(scratch.Path()) + ":" + std::getenv("PATH")}});
  };
  ProgramRun first = night();
  ASSERT_EQ(first.Status, 0) << first.Out << first.Err;
  const std::string firstLog = ReadWholeFile(log);
  ASSERT_NE(firstLog.find("Processing game #1"), std::string::npos) << firstLog;

  ProgramRun rotate = RunProgram({"logrotate", "-f", "-s", state, scratch.PathOf("kelvor.conf")});
  EXPECT_EQ(rotate.Status, 0) << rotate.Out << rotate.Err;
  EXPECT_EQ(ScratchDirectory::NamesIn(logs), std::vector<std::string>{"kelvor.log.1.gz"});
  EXPECT_EQ(RunProgram({"zcat", logs + "/kelvor.log.1.gz"}).Out, firstLog);

  ProgramRun second = night();
  EXPECT_EQ(second.Status, 0) << second.Out << second.Err;
  struct stat status {};
  ASSERT_EQ(lstat(log.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_nlink, 1u);
  const std::string secondLog = ReadWholeFile(log);
  EXPECT_EQ(secondLog.find("== "), 0u) << secondLog;
  EXPECT_NE(secondLog.find("Processing game #1"), std::string::npos) << secondLog;
}

// The fence as systemd rates it, without a running systemd.
TEST(Package, TheServiceIsFencedToAnExposureOfAtMostTwo) {
  if (UnderEmulator()) GTEST_SKIP() << "checked on the machine the suite is built for";
  if (RunProgram({"sh", "-c", "command -v systemd-analyze"}).Status != 0)
    GTEST_SKIP() << "no systemd-analyze here to rate the unit with";
  ScratchDirectory root;
  std::filesystem::create_directories(root.PathOf("etc/systemd/system"));
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/packaging/systemd/kelvor-nightly@.service",
                             root.PathOf("etc/systemd/system/kelvor-nightly@.service"));
  ProgramRun rating = RunProgram({"systemd-analyze", "security", "--offline=true", "--root=" + root.Path(),
                                  "--no-pager", "kelvor-nightly@bbs-doors-war.service"});
  const std::string overall = "Overall exposure level for kelvor-nightly@bbs-doors-war.service: ";
  const size_t at = rating.Out.find(overall);
  ASSERT_NE(at, std::string::npos) << rating.Out << rating.Err;
  const double exposure = std::stod(rating.Out.substr(at + overall.size()));
  EXPECT_LE(exposure, 2.0) << rating.Out;
}

// What the unit's capability bounding set leaves root, applied to the night
// over a directory another account owns: Kelvor gives up root, reads and
// saves each game as that account, and the games are reset; without the
// right to change its user it cannot, and the night fails.
TEST(Package, TheServicesCapabilitiesLetRootGiveUpRootAndResetTheGames) {
  if (UnderEmulator()) GTEST_SKIP() << "run on the machine the suite is built for";
  if (geteuid() != 0) GTEST_SKIP() << "a root run gives up root";
  const std::string unit = ReadWholeFile(KELVOR_SOURCE_DIR "/packaging/systemd/kelvor-nightly@.service");
  // Its lines' names together, as systemd combines them.
  std::vector<std::string> capabilities;
  for (const std::string& line : Values(UnitSettingsIn(unit), "Service", "CapabilityBoundingSet")) {
    std::istringstream names(line);
    for (std::string name; names >> name;) capabilities.push_back(name);
  }
  ASSERT_FALSE(capabilities.empty());

  ScratchDirectory scratch;
  auto night = [&](const std::vector<std::string>& kept) {
    ScratchDirectory games;
    games.Write("WAR01.DAT", JoinLines(Game));
    EXPECT_EQ(chown(games.Path().c_str(), 65534, 65534), 0);
    EXPECT_EQ(chown(games.PathOf("WAR01.DAT").c_str(), 65534, 65534), 0);
    std::string bounding = "--bounding-set=-all";
    for (const std::string& name : kept) bounding += ",+" + name.substr(4);
    std::transform(bounding.begin(), bounding.end(), bounding.begin(), ::tolower);
    // The built night in the place of the one the package installs.
    std::string command = ServiceCommand(unit, games.Path());
    const std::string installed = "/usr/sbin/kelvor-nightly";
    EXPECT_TRUE(command.starts_with(installed + " ")) << command;
    command.replace(0, installed.size(), KELVOR_NIGHTLY_BINARY);
    RunWindow window = RunWindow::Open();
    ProgramRun run = RunProgram({"setpriv", bounding, "--inh-caps=-all", "--no-new-privs", "sh", "-c", command},
                                {"/", {"PATH=" + FolderWithKelvor(scratch.Path()) + ":" + std::getenv("PATH")}});
    window.Close();
    return std::pair{run, WasReset(games.Read("WAR01.DAT"), window)};
  };
  auto [fenced, reset] = night(capabilities);
  EXPECT_EQ(fenced.Status, 0) << fenced.Out << fenced.Err;
  EXPECT_TRUE(reset) << fenced.Out;

  std::vector<std::string> withoutSetuid;
  std::copy_if(capabilities.begin(), capabilities.end(), std::back_inserter(withoutSetuid),
               [](const std::string& name) { return name != "CAP_SETUID"; });
  ASSERT_LT(withoutSetuid.size(), capabilities.size());
  auto [stuck, touched] = night(withoutSetuid);
  EXPECT_NE(stuck.Status, 0) << stuck.Out << stuck.Err;
  EXPECT_FALSE(touched);
}

}  // namespace
