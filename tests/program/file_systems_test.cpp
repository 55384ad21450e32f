#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

// The BBS account, which owns the door's directory and its games.
constexpr uid_t Bbs = 65534;
constexpr gid_t BbsGroup = 65534;
constexpr int Games[] = {1, 7, 42, 255};

// A file system a sysop keeps games on, made in "$work" and mounted on
// "$mnt" by shell text, as a sysop would mount it for the BBS account:
// where the file system keeps no owners, the mount gives every file the
// account's, and its modes leave others out.
struct FileSystemKind {
  const char* Name;
  const char* Needs;    // program:package, ...
  const char* Devices;  // what the kernel must offer beyond mounting, space-separated
  const char* Prepare;  // what the mount stands on
  const char* Mount;
};

void PrintTo(const FileSystemKind& kind, std::ostream* out) { *out << kind.Name; }

constexpr char Loop[] = "/dev/loop-control";
constexpr char Fuse[] = "/dev/fuse";
constexpr char LoopAndFuse[] = "/dev/loop-control /dev/fuse";
// Sparse; xfs takes no less than 300 MB.
constexpr char Image[] = "truncate -s 320M \"$work/image\" && ";

// The server of the network share listens on 127.0.0.1 alone, with a host
// key and a client key made for this test in its own directory.
constexpr char SshServer[] =
    "ssh-keygen -q -t ed25519 -N '' -f \"$work/host_key\" && ssh-keygen -q -t ed25519 -N '' -f \"$work/key\" && "
    "mkdir -p /run/sshd \"$work/remote\" && "
    "/usr/sbin/sshd -f /dev/null -p \"$port\" -o ListenAddress=127.0.0.1 -o HostKey=\"$work/host_key\" "
    "-o AuthorizedKeysFile=\"$work/key.pub\" -o StrictModes=no -o UsePAM=no -o PermitRootLogin=prohibit-password "
    "-o 'Subsystem sftp internal-sftp' -o PidFile=\"$work/sshd.pid\" -E \"$work/sshd.log\" && ";

const FileSystemKind SysopFileSystems[] = {
    {"ext4", "mkfs.ext4:e2fsprogs", Loop, Image,
     "mkfs.ext4 -q -F \"$work/image\" && mount -o loop \"$work/image\" \"$mnt\""},
    {"xfs", "mkfs.xfs:xfsprogs", Loop, Image,
     "mkfs.xfs -q -f \"$work/image\" && mount -o loop \"$work/image\" \"$mnt\""},
    {"btrfs", "mkfs.btrfs:btrfs-progs", Loop, Image,
     "mkfs.btrfs -q -f \"$work/image\" && mount -o loop \"$work/image\" \"$mnt\""},
    {"tmpfs", "", "", "", "mount -t tmpfs -o size=16m tmpfs \"$mnt\""},
    // A container's: its layers on a memory file system of their own, as
    // overlayfs takes no upper layer on another overlayfs.
    {"overlayfs", "", "", "",
     "mkdir \"$work/layers\" && mount -t tmpfs tmpfs \"$work/layers\" && "
     "mkdir \"$work/layers/lower\" \"$work/layers/upper\" \"$work/layers/work\" && "
     "mount -t overlay overlay -o lowerdir=\"$work/layers/lower\",upperdir=\"$work/layers/upper\","
     "workdir=\"$work/layers/work\" \"$mnt\""},
    {"fat", "mkfs.vfat:dosfstools,fusefat:fusefat", Fuse, "",
     "mkfs.vfat -C \"$work/image\" 65536 >/dev/null && fusefat -o rw+,allow_other,default_permissions,uid=65534,"
     "gid=65534,umask=0027 \"$work/image\" \"$mnt\" >/dev/null"},
    // exfat-fuse run by root mounts only a block device.
    {"exfat", "mkfs.exfat:exfatprogs,mount.exfat-fuse:exfat-fuse,losetup:mount", LoopAndFuse, Image,
     "mkfs.exfat \"$work/image\" >/dev/null && losetup -f --show \"$work/image\" >\"$work/loop\" && "
     "mount.exfat-fuse -o allow_other,uid=65534,gid=65534,fmask=0137,dmask=0027 \"$(cat \"$work/loop\")\" "
     "\"$mnt\" >/dev/null"},
    {"ntfs", "mkntfs:ntfs-3g,ntfs-3g:ntfs-3g", Fuse, Image,
     "mkntfs -q -F -f \"$work/image\" && ntfs-3g -o allow_other,uid=65534,gid=65534,fmask=0137,dmask=0027 "
     "\"$work/image\" \"$mnt\""},
    {"sshfs", "sshfs:sshfs,/usr/sbin/sshd:openssh-server,ssh-keygen:openssh-client", Fuse, SshServer,
     "sshfs -p \"$port\" -o IdentityFile=\"$work/key\",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
     "BatchMode=yes,allow_other,default_permissions,uid=65534,gid=65534 root@127.0.0.1:\"$work/remote\" \"$mnt\""},
};

// Unmounts whatever was mounted and stops the server by its own id; runs
// even when the mount or a check failed.
constexpr char Cleanup[] =
    "for m in \"$mnt\" \"$work/layers\"; do mountpoint -q \"$m\" && { umount \"$m\" || umount -l \"$m\"; }; done; "
    "[ -f \"$work/loop\" ] && losetup -d \"$(cat \"$work/loop\")\"; "
    "[ -f \"$work/sshd.pid\" ] && kill \"$(cat \"$work/sshd.pid\")\"; true";

std::vector<std::string> Words(const std::string& text, char separator) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find(separator, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool Found(const std::string& program) {
  return RunProgram({"sh", "-c", "command -v \"$0\" >/dev/null", program}).Status == 0;
}

// Why the machine cannot make `kind`, or "" when it can.
std::string WhyNot(const FileSystemKind& kind) {
  if (geteuid() != 0) return "mounting needs root";
  for (const std::string& device : Words(kind.Devices, ' '))
    if (access(device.c_str(), F_OK) != 0) return "no " + device;
  for (const std::string& need : Words(kind.Needs, ',')) {
    size_t colon = need.find(':');
    if (!Found(need.substr(0, colon)))
      return need.substr(0, colon) + " is missing (Debian package " + need.substr(colon + 1) + ")";
  }
  return "";
}

// A port on 127.0.0.1 that nothing listens on now.
int FreePort() {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(listener);
  return bound ? ntohs(address.sin_port) : 0;
}

// One file system, mounted on "mnt" in a scratch directory that every
// account may search, until the end of the test.
class Mounted {
 public:
  explicit Mounted(const FileSystemKind& kind) {
    chmod(work_.Path().c_str(), 0755);
    mkdir(MountPoint().c_str(), 0755);
    ProgramRun run = Shell(std::string(kind.Prepare) + kind.Mount);
    mounted_ = run.Status == 0;
    why_ = run.Err + run.Out;
  }
  ~Mounted() { Shell(Cleanup); }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;

  bool Ok() const { return mounted_; }
  const std::string& Why() const { return why_; }
  std::string MountPoint() const { return work_.PathOf("mnt"); }
  const ScratchDirectory& Work() const { return work_; }

 private:
  ProgramRun Shell(const std::string& text) const {
    return RunProgram(
        {"env", "work=" + work_.Path(), "mnt=" + MountPoint(), "port=" + std::to_string(port_), "sh", "-c", text});
  }

  ScratchDirectory work_;
  int port_ = FreePort();
  bool mounted_ = false;
  std::string why_;
};

std::string GamePath(const std::string& games, int game) { return games + "/" + GameSet::FileName(game); }

// Each game as it was made, the BBS account's, readable by its group alone
// (where the file system keeps owners and modes; elsewhere the mount's).
std::vector<struct stat> WriteGames(const std::string& games) {
  std::vector<struct stat> states;
  for (int game : Games) {
    const std::string path = GamePath(games, game);
    WriteWholeFile(path, JoinLines(SampleGameLines(game)));
    chown(path.c_str(), Bbs, BbsGroup);
    chmod(path.c_str(), 0640);
    states.emplace_back();
    lstat(path.c_str(), &states.back());
  }
  return states;
}

void ExpectEveryGameNewAndKept(const std::string& games, const std::vector<struct stat>& before) {
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(Games); ++i) {
    const std::string path = GamePath(games, Games[i]);
    SCOPED_TRACE(path);
    EXPECT_EQ(ShapeAgainst(ReadWholeFile(path), JoinLines(SampleGameLines(Games[i]))), GameShape::New);
    struct stat now = {};
    EXPECT_EQ(lstat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, before[i].st_uid);
    EXPECT_EQ(now.st_gid, before[i].st_gid);
    EXPECT_EQ(now.st_mode, before[i].st_mode);
    EXPECT_EQ(now.st_nlink, 1u);
    names.push_back(GameSet::FileName(Games[i]));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ScratchDirectory::NamesIn(games), names);
}

// The account's games on a file system of `kind` mounted afresh, and the
// program where the account may run it.
struct GamesMounted {
  explicit GamesMounted(const FileSystemKind& kind) : Mount(kind) {
    if (!Mount.Ok()) return;
    mkdir(Games.c_str(), 0750);
    chown(Games.c_str(), Bbs, BbsGroup);
    WriteWholeFile(Program, ReadWholeFile(KELVOR_BINARY));
    chmod(Program.c_str(), 0755);
    Made = WriteGames(Games);
  }

  Mounted Mount;
  const std::string Games = Mount.MountPoint() + "/games";
  const std::string Program = Mount.Work().PathOf("kelvor");
  std::vector<struct stat> Made;
};

// A file system that stops answering ends the run instead of the suite.
constexpr auto LongestWait = std::chrono::seconds(60);

class FileSystems : public testing::TestWithParam<FileSystemKind> {};

// Every game is saved whole, with the owner, group and mode it had, and
// nothing is left beside it, whether root runs the night or the account.
TEST_P(FileSystems, EveryGameIsSavedWithItsOwnerGroupAndMode) {
  const FileSystemKind& kind = GetParam();
  if (std::string why = WhyNot(kind); !why.empty()) GTEST_SKIP() << kind.Name << " not tried: " << why;
  const std::pair<const char*, std::vector<std::string>> runners[] = {
      {"root", {}},
      {"the games' owner", AsNobody({})},
  };
  for (const auto& [who, before] : runners) {
    SCOPED_TRACE(who);
    GamesMounted mounted(kind);
    if (!mounted.Mount.Ok())
      GTEST_SKIP() << kind.Name << " not tried: it cannot be mounted here: " << mounted.Mount.Why();
    ASSERT_EQ(mounted.Made[0].st_uid, Bbs) << "the games are to be the BBS account's";
    std::vector<std::string> command = before;
    for (const std::string& word : TargetCommand(mounted.Program)) command.push_back(word);
    command.push_back("0");
    ProgramRun run = RunProgram(command, {mounted.Games, {}, SIGKILL, LongestWait});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    ExpectEveryGameNewAndKept(mounted.Games, mounted.Made);
  }
}

INSTANTIATE_TEST_SUITE_P(Mounted, FileSystems, testing::ValuesIn(SysopFileSystems),
                         [](const testing::TestParamInfo<FileSystemKind>& tried) {
                           return std::string(tried.param.Name);
                         });

}  // namespace
