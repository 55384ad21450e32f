#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/night.hpp"
#include "host/posix/arrangers.hpp"
#include "host/posix/night_calls.hpp"
#include "host/posix/retried.hpp"

namespace {

// As the kernel's own limit of links on one lookup.
constexpr int MostLinks = 40;

std::deque<std::string> NamesOf(std::string_view path) {
  std::deque<std::string> names;
  for (size_t start = 0; start <= path.size();) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

std::string Joined(const std::string& directory, std::string_view name) {
  return (directory == "/" ? "" : directory) + "/" + std::string(name);
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// One name at a time from `/`, each opened relative to the handle of the
// last without following a link, and judged by its handle; a link's target
// is walked the same way. On the games' way whoever could have arranged an
// entry is counted, and once one account could have, the rest is walked
// with that account's ids, so that the walk learns nothing it could not. On
// the log's way a link is followed only where root or the runner alone
// could have placed it.
class Walk {
 public:
  enum class Of { Games, Log };
  explicit Walk(Of of) : of_(of) {}
  ~Walk() {
    Close(directory_);
    if (actingAsArranger_) ActAsRunner();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // Walks `path`, or the names left of a way; false where it stopped, and
  // why is in Reached().
  bool From(std::string_view path);
  bool Through(std::deque<std::string>& names);
  bool AbsoluteNames(std::string_view path, std::deque<std::string>& names);
  bool Start();
  // The directory reached, handed over with its handle.
  Way Handed() {
    way_.Directory = directory_;
    directory_ = -1;
    return way_;
  }
  Way& Reached() { return way_; }
  int Directory() const { return directory_; }
  const struct stat& Status() const { return status_; }
  uid_t Runner() const { return runner_; }
  bool Count(const Arrangement& arrangers, const std::string& directory);
  bool Stop(WayStop stop, std::string name, int error = 0);
  bool Enter(int handle, const struct stat& status, const std::string& path);

 private:
  bool Step(const std::string& name, std::deque<std::string>& names);
  bool Follow(int link, const std::string& name, std::deque<std::string>& names);
  bool ActAsArranger();
  void ActAsRunner();
  static void Close(int& handle);

  Of of_;
  uid_t runner_ = geteuid();
  int directory_ = -1;
  struct stat status_ = {};
  int links_ = 0;
  Arrangement arrangers_{runner_};
  bool actingAsArranger_ = false;
  Way way_;
};

void Walk::Close(int& handle) {
  if (handle >= 0) NightCalls.Close(handle);
  handle = -1;
}

bool Walk::Stop(WayStop stop, std::string name, int error) {
  way_.Stop = stop;
  way_.Name = std::move(name);
  way_.Error = error;
  return false;
}

bool Walk::Enter(int handle, const struct stat& status, const std::string& path) {
  Close(directory_);
  directory_ = handle;
  status_ = status;
  way_.Entered = path;
  return true;
}

bool Walk::Start() {
  int root = Retried([] { return NightCalls.OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  struct stat status;
  if (root < 0 || NightCalls.Fstat(root, &status) != 0) {
    int error = errno;
    if (root >= 0) NightCalls.Close(root);
    return Stop(WayStop::CannotEnter, "/", error);
  }
  return Enter(root, status, "/");
}

bool Walk::ActAsArranger() {
  LoginIds ids = LoginIdsOf(arrangers_.Accounts.front(), arrangers_.FoundBy);
  way_.Group = ids.Group;
  way_.Groups.assign(ids.Groups.begin(), ids.Groups.end());
  if (NightCalls.JudgeFilesAs(ids.User, ids.Group, ids.Groups.size(), ids.Groups.data()) != 0)
    return Stop(WayStop::CannotEnter, way_.Entered, errno);
  actingAsArranger_ = true;
  return true;
}

// Root's night gave up only its groups, which root holds none of that
// matter: back to root's own, with none.
void Walk::ActAsRunner() {
  NightCalls.JudgeFilesAs(runner_, getegid(), 0, nullptr);
  actingAsArranger_ = false;
}

// The accounts that could have arranged this part of the way join those of
// the way before it: no more than one, whose ids the night can take.
bool Walk::Count(const Arrangement& arrangers, const std::string& directory) {
  if (arrangers.Who() == Arrangers::Several) return Stop(WayStop::SeveralMayWrite, directory);
  if (arrangers.Who() == Arrangers::None) return true;
  uid_t account = arrangers.Accounts.front();
  if (arrangers_.Who() == Arrangers::OneAccount) {
    if (arrangers_.Accounts.front() == account) return true;
    way_.Account = arrangers_.Accounts.front();
    way_.SecondAccount = account;
    return Stop(WayStop::TwoAccounts, directory);
  }
  way_.Account = account;
  if (runner_ != 0) return Stop(WayStop::AccountNotTaken, directory);
  arrangers_ = arrangers;
  way_.By = Arrangers::OneAccount;
  return ActAsArranger();
}

bool Walk::Follow(int link, const std::string& name, std::deque<std::string>& names) {
  char target[4096];
  ssize_t length = NightCalls.ReadLink(link, target, sizeof target);
  int error = errno;
  NightCalls.Close(link);
  if (length < 0) return Stop(WayStop::CannotEnter, name, error);
  if (length == static_cast<ssize_t>(sizeof target) || ++links_ > MostLinks)
    return Stop(WayStop::TooManyLinks, name, ELOOP);
  std::string_view followed(target, static_cast<size_t>(length));
  std::deque<std::string> parts = NamesOf(followed);
  names.insert(names.begin(), parts.begin(), parts.end());
  return !followed.starts_with('/') || Start();
}

bool Walk::Step(const std::string& name, std::deque<std::string>& names) {
  int handle =
      Retried([&] { return NightCalls.OpenAt(directory_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0); });
  if (handle < 0) return Stop(WayStop::CannotEnter, name, errno);
  struct stat entry;
  if (NightCalls.Fstat(handle, &entry) != 0) {
    int error = errno;
    NightCalls.Close(handle);
    return Stop(WayStop::CannotEnter, name, error);
  }
  // `..` leads back up a way walked already: every directory above was
  // counted on the way down.
  if (name != "..") {
    Arrangement arrangers = ArrangersOfEntry(directory_, status_, entry, runner_);
    bool passed = of_ == Of::Games ? Count(arrangers, way_.Entered)
                                   : !S_ISLNK(entry.st_mode) || arrangers.Who() == Arrangers::None ||
                                         Stop(WayStop::LinkOthersPlaced, name);
    if (!passed) {
      NightCalls.Close(handle);
      return false;
    }
  }
  if (S_ISDIR(entry.st_mode)) return Enter(handle, entry, name == ".." ? Parent(way_.Entered) : Joined(way_.Entered, name));
  if (S_ISLNK(entry.st_mode)) return Follow(handle, name, names);
  NightCalls.Close(handle);
  return Stop(WayStop::CannotEnter, name, ENOTDIR);
}

bool Walk::Through(std::deque<std::string>& names) {
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (!Step(name, names)) return false;
  }
  return true;
}

// A relative name is taken from the working directory the kernel holds,
// never from $PWD or $CDPATH.
bool Walk::AbsoluteNames(std::string_view path, std::deque<std::string>& names) {
  std::string absolute(path);
  if (!path.starts_with('/')) {
    char here[4096];
    if (NightCalls.WorkingDirectory(here, sizeof here) == nullptr) return Stop(WayStop::CannotEnter, ".", errno);
    absolute = Joined(here, path);
  }
  names = NamesOf(absolute);
  return true;
}

bool Walk::From(std::string_view path) {
  std::deque<std::string> names;
  return AbsoluteNames(path, names) && Start() && Through(names);
}

// The log's own directory, absent where its parent is root's or the
// runner's: a dry run says it would be made; a night makes it closed and
// enters it as any other.
bool MakeLogDirectory(Walk& walk, const std::string& name, bool makeAbsent) {
  Way& way = walk.Reached();
  uid_t parentOwner = walk.Status().st_uid;
  bool absent = way.Stop == WayStop::CannotEnter && way.Error == ENOENT && way.Name == name;
  if (!absent || (parentOwner != 0 && parentOwner != walk.Runner())) return false;
  way.Stop = WayStop::None;
  if (!makeAbsent) {
    way.WouldBeMade = true;
    way.Entered = Joined(way.Entered, name);
    return true;
  }
  if (NightCalls.MakeDirectoryAt(walk.Directory(), name.c_str(), 0750) != 0 && errno != EEXIST)
    return walk.Stop(WayStop::CannotMake, name, errno);
  std::deque<std::string> again = {name};
  return walk.Through(again);
}

// The trees a systemd service's ProtectHome= hides, where the night runs
// as one (systemd gives each run an invocation id).
std::string FencedTree(const Way& way) {
  if (way.Stop != WayStop::CannotEnter || std::getenv("INVOCATION_ID") == nullptr) return "";
  const std::string_view entered = way.Entered;
  const std::string stoppedAt = Joined(way.Entered, way.Name);
  for (const char* tree : {"/home", "/root", "/run/user"}) {
    if (entered == tree || (entered.starts_with(tree) && entered[std::strlen(tree)] == '/')) return tree;
    if (stoppedAt == tree) return tree;
  }
  return "";
}

}  // namespace

Way WalkToGames(std::string_view path) {
  Walk walk(Walk::Of::Games);
  if (!walk.From(path)) {
    walk.Reached().Fenced = FencedTree(walk.Reached());
    return walk.Reached();
  }
  // The games' own entries: whoever may write the directory could have put
  // any of them there; in a sticky one only its owner, and each game's
  // placer, whose ids kelvor takes for it.
  Arrangement own = ArrangersOfAnyEntry(walk.Directory(), walk.Status(), walk.Runner());
  if (!walk.Count(own, walk.Reached().Entered)) return walk.Reached();
  return walk.Handed();
}

Way WalkToLogDirectory(std::string_view path, bool makeAbsent) {
  Walk walk(Walk::Of::Log);
  std::deque<std::string> names;
  if (!walk.AbsoluteNames(path, names) || !walk.Start()) return walk.Reached();
  std::string name = names.empty() ? "" : names.back();
  if (!names.empty()) names.pop_back();
  if (!walk.Through(names)) return walk.Reached();
  std::deque<std::string> own = {name};
  if (!name.empty() && !walk.Through(own) && !MakeLogDirectory(walk, name, makeAbsent)) return walk.Reached();
  if (walk.Reached().WouldBeMade) return walk.Reached();
  // Its own entries are no one's to arrange but root's and the runner's.
  Arrangement writers = WritersOf(walk.Directory(), walk.Status(), walk.Runner());
  walk.Reached().By = writers.Who();
  if (!writers.Accounts.empty()) walk.Reached().Account = writers.Accounts.front();
  walk.Reached().Sticky = (walk.Status().st_mode & S_ISVTX) != 0;
  return walk.Handed();
}
