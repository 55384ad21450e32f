// After every run-time error report the console tells the sysop, on a line
// of its own, what went wrong: the game file and the line in it, or why the
// game or its directory was refused, and the error's number. One case per
// cause, through the built program.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/game_fixture.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/shim_log.hpp"

namespace {

struct WordsCase {
  const char* What;
  std::string Bytes;  // of WAR05.DAT
  int Status;
  std::string Told;   // the console's last line
};

// `kelvor 5` on game 5 as `bytes`, made ready by `prepare`.
ProgramRun RunOnGameFive(const ScratchDirectory& dir, const std::string& bytes, const ProgramOptions& options = {},
                         const std::function<void(const ScratchDirectory&)>& prepare = {}) {
  dir.Write("WAR05.DAT", bytes);
  if (prepare) prepare(dir);
  ProgramOptions here = options;
  here.Directory = dir.Path();
  return RunKelvor({"5"}, here);
}

void ExpectTold(const ProgramRun& run, int status, const std::string& told) {
  ExpectReport(run, status);
  std::vector<std::string> lines = ConsoleLines(run.Err);
  ASSERT_GE(lines.size(), 2u) << run.Err;
  EXPECT_EQ(lines.back(), told);
}

std::vector<std::string> Edited(std::vector<std::pair<int, std::string>> edits, size_t lineCount = 127) {
  std::vector<std::string> lines = SampleGameLines();
  for (auto& [line, text] : edits) lines[static_cast<size_t>(line - 1)] = text;
  lines.resize(lineCount);
  return lines;
}

// The first 60 lines end in CR LF, the rest in LF alone: a conversion begun.
std::string ConvertedFromLine61() {
  std::vector<std::string> lines = SampleGameLines();
  std::vector<std::string> head(lines.begin(), lines.begin() + 60), tail(lines.begin() + 60, lines.end());
  return JoinLines(head) + JoinLines(tail, "\n");
}

// The game with line `line`'s CR taken away, as `sed -i 's/.*/.../'` leaves it.
std::string LostReturnAt(int line) {
  std::string bytes = JoinLines(SampleGameLines());
  size_t at = 0;
  for (int i = 1; i < line; ++i) at = bytes.find("\r\n", at) + 2;
  return bytes.erase(bytes.find("\r\n", at), 1);
}

TEST(FailureWords, TellWhatIsWrongInTheFile) {
  const std::string game = JoinLines(SampleGameLines());
  const WordsCase cases[] = {
      {"a malformed whole number", JoinLines(Edited({{6, "12abc"}})), 106,
       "WAR05.DAT: line 6: player 1's counter 1 must be a whole number, not \"12abc\" (error 106)"},
      {"a malformed real", JoinLines(Edited({{2, "1.2.3"}})), 106,
       "WAR05.DAT: line 2: the timeclock must be a number, not \"1.2.3\" (error 106)"},
      {"a long token is cut", JoinLines(Edited({{1, std::string(40, '1')}})), 106,
       "WAR05.DAT: line 1: the status word must be a whole number, not \"11111111111111111111...\" (error 106)"},
      {"a blank flag line shifts the lines: a name is read as a number", JoinLines(Edited({{4, ""}})), 106,
       "WAR05.DAT: line 9: player 1's counter 3 must be a whole number, not \"Genghis\" (error 106)"},
      {"a number out of its range", JoinLines(Edited({{7, "$FFFF"}})), 201,
       "WAR05.DAT: line 7: player 1's counter 2 must be from -32768 to 32767, not \"\\x24FFFF\" (error 201)"},
      {"a word where an owner must be", JoinLines(Edited({{41, "x"}})), 201,
       "WAR05.DAT: line 41: the owner of territory 1 (Afghanistan) must be a whole number from 1 to 6, not \"x\" "
       "(error 201)"},
      {"an end-of-file mark where an owner must be", JoinLines(Edited({{43, "\x1a"}})), 201,
       "WAR05.DAT: line 43: the owner of territory 2 (Alaska) must be from 1 to 6, not an end-of-file mark "
       "(Ctrl-Z) (error 201)"},
      {"a real too large", JoinLines(Edited({{5, "1.0E+0039"}})), 205,
       "WAR05.DAT: line 5: player 1's last-played moment is too large a number for the game: \"1.0E+0039\" "
       "(error 205)"},
      {"an empty file", "", 201, "WAR05.DAT: the file is empty (error 201)"},
      {"cut among the territories", JoinLines(Edited({}, 70)), 201,
       "WAR05.DAT: the file ends after line 70, before the owner of territory 16 (India) (error 201)"},
      {"cut among the players: what was due first, not what failed", JoinLines(Edited({}, 8)), 201,
       "WAR05.DAT: the file ends after line 8, before player 2's name (error 201)"},
      {"LF-only line ends", JoinLines(SampleGameLines(), "\n"), 201,
       "WAR05.DAT: from line 1 on, the lines end in LF alone, not CR LF: put CR LF back with "
       "sed -i 's/\\r*$/\\r/' WAR05.DAT (error 201)"},
      {"LF line ends from line 61 on", ConvertedFromLine61(), 201,
       "WAR05.DAT: from line 61 on, the lines end in LF alone, not CR LF: put CR LF back with "
       "sed -i 's/\\r*$/\\r/' WAR05.DAT (error 201)"},
      // One line's CR lost by an edit: named before any later field is read
      // wrong, and never saved, however well the rest reads.
      {"line 2's CR lost", LostReturnAt(2), 106,
       "WAR05.DAT: line 2: its end lost its CR (it ends in LF alone, not CR LF), so the lines after it would be "
       "misread: put CR LF back with sed -i 's/\\r*$/\\r/' WAR05.DAT (error 106)"},
      {"a name's CR lost, the rest reading well", LostReturnAt(126), 106,
       "WAR05.DAT: line 126: its end lost its CR (it ends in LF alone, not CR LF), so the lines after it would be "
       "misread: put CR LF back with sed -i 's/\\r*$/\\r/' WAR05.DAT (error 106)"},
      // No byte of a game reaches a log line as anything a shell or a terminal acts on.
      {"shell text in a field", JoinLines(Edited({{1, "\"$(sh</tmp/x);#"}})), 106,
       "WAR05.DAT: line 1: the status word must be a whole number, not \"\\x22\\x24\\x28sh\\x3C/tmp/x\\x29\\x3B\\x23\" "
       "(error 106)"},
      {"quotes, pipes and bytes past ASCII", JoinLines(Edited({{6, "1'`|&>\\<\xe9\x7f"}})), 106,
       "WAR05.DAT: line 6: player 1's counter 1 must be a whole number, not "
       "\"1\\x27\\x60\\x7C\\x26\\x3E\\x5C\\x3C\\xE9\\x7F\" (error 106)"},
      {"the marks shown as they are", JoinLines(Edited({{2, "1.5,:+-_/x"}})), 106,
       "WAR05.DAT: line 2: the timeclock must be a number, not \"1.5,:+-_/x\" (error 106)"},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    ExpectTold(RunOnGameFive(dir, c.Bytes), c.Status, c.Told);
    EXPECT_EQ(dir.Read("WAR05.DAT"), c.Bytes);
  }
}

struct RefusalCase {
  const char* What;
  std::function<void(const ScratchDirectory&)> Prepare;
  int Status;
  std::string Told;
};

void Replace(const ScratchDirectory& dir, const std::function<int(const std::string&)>& make) {
  unlink(dir.PathOf("WAR05.DAT").c_str());
  ASSERT_EQ(make(dir.PathOf("WAR05.DAT")), 0);
}

TEST(FailureWords, TellWhyTheGameIsRefused) {
  const RefusalCase cases[] = {
      {"no write permission bit", [](const ScratchDirectory& d) { chmod(d.PathOf("WAR05.DAT").c_str(), 0444); }, 5,
       "WAR05.DAT: access denied: the file is read-only: it has no write permission bit; chmod u+w gives it one, if it is to be reset (error 5)"},
      {"a second hard link",
       [](const ScratchDirectory& d) { ASSERT_EQ(link(d.PathOf("WAR05.DAT").c_str(), d.PathOf("copy").c_str()), 0); },
       5,
       "WAR05.DAT: access denied: the file has more than one hard link: a save would part it from the others; "
       "remove them (find -samefile shows them) or copy the game to a file of its own (error 5)"},
      {"a directory in its place",
       [](const ScratchDirectory& d) { Replace(d, [](const std::string& path) { return mkdir(path.c_str(), 0755); }); },
       5, "WAR05.DAT: access denied: it is not a regular file; move it away (error 5)"},
      {"a link to itself",
       [](const ScratchDirectory& d) {
         Replace(d, [](const std::string& path) { return symlink("WAR05.DAT", path.c_str()); });
       },
       3, "WAR05.DAT: path not found: too many symbolic links on the way: a loop (error 3)"},
      {"a link to a name too long",
       [](const ScratchDirectory& d) {
         Replace(d, [](const std::string& path) { return symlink(std::string(300, 'x').c_str(), path.c_str()); });
       },
       3, "WAR05.DAT: path not found: a name on the way is too long (error 3)"},
      {"another account's link to root's game",
       [](const ScratchDirectory& d) {
         ASSERT_EQ(rename(d.PathOf("WAR05.DAT").c_str(), d.PathOf("game").c_str()), 0);
         ASSERT_EQ(symlink("game", d.PathOf("WAR05.DAT").c_str()), 0);
         ASSERT_EQ(lchown(d.PathOf("WAR05.DAT").c_str(), 1234, 1234), 0);
       },
       5,
       "WAR05.DAT: access denied: a symbolic link on the way belongs to an account kelvor does not trust; replace it by one of your own, or by the file (error 5)"},
      // Told as a link that leads somewhere: the refusal says nothing of what lies behind it.
      {"another account's link to a way that leads nowhere",
       [](const ScratchDirectory& d) {
         Replace(d, [](const std::string& path) { return symlink("missing/game", path.c_str()); });
         ASSERT_EQ(lchown(d.PathOf("WAR05.DAT").c_str(), 1234, 1234), 0);
       },
       5,
       "WAR05.DAT: access denied: a symbolic link on the way belongs to an account kelvor does not trust; replace it by one of your own, or by the file (error 5)"},
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the cases give files and links to other accounts";
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    ExpectTold(RunOnGameFive(dir, JoinLines(SampleGameLines()), {}, c.Prepare), c.Status, c.Told);
  }
}

// The access control list is set on the new file through the shim, which
// refuses it.
TEST(FailureWords, TellAnAccessListThatCannotBeCopied) {
  ScratchDirectory dir;
  dir.Write("WAR05.DAT", JoinLines(SampleGameLines()));
  ProgramRun acl = RunProgram({"setfacl", "-m", "u:1234:rw", "WAR05.DAT"}, {dir.Path()});
  if (acl.Status != 0) GTEST_SKIP() << "no access control lists here: " << acl.Err;
  long at = FirstOperation(LoggedOperations({"5"}, dir.Path()), "setxattr", "system.posix_acl_access");
  ASSERT_GT(at, 0) << "the save set no access list";
  ProgramRun run = RunOnGameFive(dir, JoinLines(SampleGameLines()),
                                 {".", {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT=EACCES",
                                        "KELVOR_FAULT_AT=" + std::to_string(at)}},
                                 [](const ScratchDirectory& d) {
                                   RunProgram({"setfacl", "-m", "u:1234:rw", "WAR05.DAT"}, {d.Path()});
                                 });
  ExpectTold(run, 5, "WAR05.DAT: access denied: its access control list cannot be given to the new file; run kelvor as the game's owner or root (error 5)");
}

struct SystemCase {
  const char* Fault;   // as the shim knows it
  const char* Kind;    // the operation of `kelvor 5` it fails: the first of its kind, or the last for "fsync"
  const char* Detail;  // what the operation's name must hold
  int Status;
  std::string Told;
};

long OperationToFail(const std::vector<ShimOperation>& operations, const SystemCase& c) {
  if (std::string(c.Kind) != "fsync") return FirstOperation(operations, c.Kind, c.Detail);
  long last = 0;
  for (const ShimOperation& operation : operations)
    if (operation.Kind == "fsync") last = operation.Index;
  return last;
}

// Each error the system may answer, once, at an operation where it ends the run.
TEST(FailureWords, TellWhatTheSystemAnswered) {
  const SystemCase cases[] = {
      {"EACCES", "open", ".", 5, "kelvor: access denied: the directory may not be read; run kelvor as its owner, with read and write on it (error 5)"},
      {"ENOENT", "access", "", 2, "WAR05.DAT: file not found: it is not there (error 2)"},
      {"ENOTDIR", "access", "", 3, "WAR05.DAT: path not found: a part of the way is not a directory (error 3)"},
      {"EMFILE", "open", "WAR05.DAT", 4, "WAR05.DAT: too many open files: the system allows no more (error 4)"},
      {"EACCES", "open", "WAR05.DAT", 5, "WAR05.DAT: access denied: no permission; run kelvor as the account that owns the games (error 5)"},
      {"EBUSY", "open", "WAR05.DAT", 5, "WAR05.DAT: access denied: the system has it busy (error 5)"},
      // The new file's mode differs from the game's, and the file system has no call to set it.
      {"ENOSYS", "fchmod", "", 5,
       "WAR05.DAT: access denied: its owner, group or permissions cannot be given to the new file on this file "
       "system; keep the games on one that has them, or mount it with the owner and mode they need (error 5)"},
      {"ENOSPC", "write", "", 101, "WAR05.DAT: disk write error: the disk is full (error 101)"},
      {"EDQUOT", "write", "", 101, "WAR05.DAT: disk write error: the disk quota is used up (error 101)"},
      {"EFBIG", "write", "", 101,
       "WAR05.DAT: disk write error: the file would grow past the file-size limit (ulimit -f) (error 101)"},
      {"SHORT", "write", "", 101,
       "WAR05.DAT: disk write error: a write was done only in part: the disk is full or the file at its size "
       "limit (error 101)"},
      {"EROFS", "open", ".WAR05.DAT.kelvor-", 150,
       "WAR05.DAT: the disk is write-protected: the file system is read-only (error 150)"},
      {"ENXIO", "read", "", 152, "WAR05.DAT: the drive is not ready: no such device (error 152)"},
      {"EIO", "read", "", 162, "WAR05.DAT: a device failed: an input/output error (error 162)"},
      {"EINVAL", "read", "", 162, "WAR05.DAT: a device failed: the system reports an unexpected error (error 162)"},
      {"EIO", "fsync", "", 162,
       "kelvor: the directory sync at the end failed: a device failed: an input/output error (error 162)"},
  };
  const std::string game = JoinLines(SampleGameLines());
  for (const SystemCase& c : cases) {
    SCOPED_TRACE(std::string(c.Fault) + " at " + c.Kind + " " + c.Detail);
    ScratchDirectory dir;
    dir.Write("WAR05.DAT", game);
    long at = OperationToFail(LoggedOperations({"5"}, dir.Path()), c);
    ASSERT_GT(at, 0);
    ProgramRun run = RunOnGameFive(dir, game, {".", {"LD_PRELOAD=" KELVOR_FAULT_SHIM,
                                                     std::string("KELVOR_FAULT=") + c.Fault,
                                                     "KELVOR_FAULT_AT=" + std::to_string(at)}});
    ExpectTold(run, c.Status, c.Told);
  }
}

// A share that refuses to rename over the open game, as SMB does, and that
// removes the game when it refuses, as cifs's client does: the game is new,
// or old and told, or gone with the refusal and its new one kept and told.
TEST(FailureWords, TellAShareThatRefusesToReplaceTheGame) {
  struct Case {
    const char* What;
    std::vector<std::string> Share;
    int Status;
    const char* Told;  // "" for a run that ends well
    bool Old;          // the game as it was; else new, or where gone, kept under its hidden name
  };
  const std::vector<std::string> always = {"KELVOR_FAULT_PERSIST=1", "KELVOR_FAULT_ONLY=rename"};
  const std::vector<std::string> removing = {"KELVOR_RENAME_REMOVES=1"};
  const Case cases[] = {
      {"refused once over the open game", {}, 0, "", false},
      {"refused once, the game removed with the refusal", removing, 0, "", false},
      {"refused always", always, 5,
       "WAR05.DAT: access denied: refused to replace it even with the game closed; nothing changed: on an SMB share "
       "another program holds it open (close it there); elsewhere run kelvor as the account that owns the games "
       "(error 5)",
       true},
      {"refused always, the game removed with the refusal", {always[0], always[1], removing[0]}, 5,
       "WAR05.DAT: access denied: refused the new game its place, and the old may be gone: the new is kept as "
       ".NAME.kelvor-XXXXXX (ls -a); if the game is missing, rename that to it (error 5)",
       false},
  };
  const std::string game = JoinLines(SampleGameLines());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    dir.Write("WAR05.DAT", game);
    long rename = FirstOperation(LoggedOperations({"5"}, dir.Path()), "rename");
    ASSERT_GT(rename, 0);
    std::vector<std::string> environment = {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT=EACCES",
                                            "KELVOR_FAULT_AT=" + std::to_string(rename)};
    environment.insert(environment.end(), c.Share.begin(), c.Share.end());
    ProgramRun run = RunOnGameFive(dir, game, {".", environment});
    if (c.Status == 0) {
      EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    } else {
      ExpectTold(run, c.Status, c.Told);
    }
    std::vector<std::string> names = dir.Names();
    ASSERT_EQ(names.size(), 1u);
    bool kept = names[0] != "WAR05.DAT";
    EXPECT_EQ(kept, c.Status != 0 && !c.Old) << names[0];
    std::string now = dir.Read(names[0]);
    EXPECT_EQ(now == game, c.Old);
    EXPECT_EQ(SplitLines(now).size(), SplitLines(game).size()) << "whole";
  }
}

// Only an ordinary user can be refused a directory: the tests run as root,
// so the run takes uid 65534, from a copy of the program beside the game,
// in a directory of that account's or of root's.
ProgramRun RunAsNobodyIn(const ScratchDirectory& dir, mode_t mode, uid_t owner = 65534) {
  std::string games = dir.PathOf("games");
  EXPECT_EQ(mkdir(games.c_str(), 0755), 0);
  dir.Write("games/WAR05.DAT", JoinLines(SampleGameLines()));
  chmod(dir.PathOf("games/WAR05.DAT").c_str(), 0666);
  dir.Write("games/kelvor", ReadWholeFile(KELVOR_BINARY));
  chmod(dir.PathOf("games/kelvor").c_str(), 0755);
  EXPECT_EQ(chown(games.c_str(), owner, owner), 0);
  chmod(games.c_str(), mode);
  std::vector<std::string> command = AsNobody(TargetCommand("./kelvor"));
  command.push_back("5");
  ProgramRun run = RunProgram(command, {games, {}});
  chmod(games.c_str(), 0755);
  return run;
}

// Its owner is told the permission it lacks, another account whose it is.
TEST(FailureWords, TellADirectoryThatMayNotBeWrittenOrRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the run takes another account's ids";
  struct Case {
    const char* What;
    mode_t Mode;
    uid_t Owner;
    const char* Told;
  };
  const Case cases[] = {
      {"its own, unwritable", 0555, 65534,
       "WAR05.DAT: access denied: the directory may not be written, though kelvor runs as its owner: chmod u+w . "
       "gives the owner that permission (error 5)"},
      {"its own, unreadable", 0300, 65534,
       "kelvor: access denied: the directory may not be read, though kelvor runs as its owner: chmod u+rx . gives "
       "the owner that permission (error 5)"},
      {"root's", 0755, 0,
       "WAR05.DAT: access denied: the directory may not be written; run kelvor as its owner, with read and write on "
       "it (error 5)"},
      {"root's, unreadable", 0711, 0,
       "kelvor: access denied: the directory may not be read; run kelvor as its owner, with read and write on it "
       "(error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    ExpectTold(RunAsNobodyIn(dir, c.Mode, c.Owner), 5, c.Told);
  }
}

// The game rewritten again and again (someone else's lock, held all along,
// is told in the lock's own test).
TEST(FailureWords, TellAGameInUse) {
  ScratchDirectory rewritten;
  rewritten.Write("WAR05.DAT", JoinLines(SampleGameLines()));
  std::string rewrittenPath = rewritten.PathOf("WAR05.DAT");
  // Its times change all the while, its bytes never: only the change itself can be what is told.
  // Ahead of every other process, where the user may ask it (root may): on a
  // loaded machine a rewriter kept off the processor for a reading's pause
  // would let the game be read whole, and the run would rightly go on.
  ChildProcess rewriter([&](int ready) -> int {
    setpriority(PRIO_PROCESS, 0, -15);
    SignalReady(ready);
    for (;;) utimensat(AT_FDCWD, rewrittenPath.c_str(), nullptr, 0);
  });
  ASSERT_TRUE(rewriter.AwaitReady());
  // Even so, a machine busy enough can keep it off for a whole run, which
  // then reads the game whole and rightly saves it: the words are looked for
  // in the first run it overtook.
  ProgramRun run;
  for (int attempt = 0; attempt < 20; ++attempt) {
    run = RunKelvor({"5"}, {rewritten.Path(), {}, SIGKILL, std::chrono::seconds(60)});
    if (run.Status != 0) break;
  }
  ExpectTold(run, 5,
             "WAR05.DAT: access denied: in use: someone else kept rewriting it; run kelvor again when no caller is on (error 5)");
}

}  // namespace
