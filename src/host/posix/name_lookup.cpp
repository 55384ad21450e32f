#include "host/posix/name_lookup.hpp"

#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <cstring>

#include "host/posix/file_calls.hpp"
#include "host/posix/retried.hpp"
#include "host/posix/os_errors.hpp"

namespace {

// Linux's own limit of links followed in one path.
constexpr int MostLinksFollowed = 40;
constexpr int MostPendingLinks = MostLinksFollowed;
constexpr int ReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int StepFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
// Not an error number: the name changed between its look and its opening.
// (EAGAIN would not do: a lease answers an open with it.)
constexpr int LookAgain = -1;

// A link followed whose own target is not yet walked to its end.
struct PendingLink {
  uid_t Owner;
  size_t RestLength;  // what was left to walk after the link: reached again, the target is found
};

// The part of the name still to walk, kept at the end of a buffer so that a
// link's target can be put in front of it without moving it.
class Remaining {
 public:
  bool Start(const char* name) {
    size_t length = std::strlen(name);
    if (length >= sizeof text_) return false;
    begin_ = sizeof text_ - 1 - length;
    std::memcpy(text_ + begin_, name, length + 1);
    return true;
  }

  bool Absolute() const { return text_[begin_] == '/'; }

  // The next component, copied into `component`; false when none is left.
  bool Next(char (&component)[HostNameCapacity + 1], bool& tooLong) {
    SkipSlashes();
    size_t length = std::strcspn(text_ + begin_, "/");
    tooLong = length > HostNameCapacity;
    if (length == 0 || tooLong) return false;
    std::memcpy(component, text_ + begin_, length);
    component[length] = '\0';
    begin_ += length;
    return true;
  }

  // What is left, slashes before it not counted.
  size_t Length() {
    SkipSlashes();
    return sizeof text_ - 1 - begin_;
  }

  bool Prepend(const char* target, size_t length) {
    bool separate = Length() > 0;
    if (length + (separate ? 1 : 0) > begin_) return false;
    if (separate) text_[--begin_] = '/';
    begin_ -= length;
    std::memcpy(text_ + begin_, target, length);
    return true;
  }

 private:
  void SkipSlashes() {
    while (text_[begin_] == '/') ++begin_;
  }

  char text_[PATH_MAX] = {};
  size_t begin_ = sizeof text_ - 1;
};

class Walk {
 public:
  Walk(int start, uid_t user, EntryOwner entryOwner, LookedUp& found)
      : user_(user), entryOwner_(entryOwner), found_(found) {
    found_ = LookedUp{};
    found_.Directory = start;
  }

  // A way that cannot be walked behind a link not yet judged trusted is
  // refused as that link would be: what lies behind it is not told.
  int Run(const char* name) {
    int error = WalkAll(name);
    if (error != 0 && refused_ == FileFailure::None && UntrustedPending()) return Refuse(FileFailure::UntrustedLink);
    return error;
  }

  // Why the walk was refused, beyond what the system answered; None when it was not.
  FileFailure Refused() const { return refused_; }

 private:
  int WalkAll(const char* name) {
    if (!remaining_.Start(name)) return ENAMETOOLONG;
    if (remaining_.Absolute()) {
      if (int error = EnterRoot(); error != 0) return error;
    }
    for (;;) {
      bool tooLong = false;
      char component[HostNameCapacity + 1];
      if (!remaining_.Next(component, tooLong)) return tooLong ? ENAMETOOLONG : ENOENT;
      bool last = remaining_.Length() == 0;
      int error = last ? StepToFile(component) : StepToDirectory(component);
      if (error != 0 || (last && !followedLink_)) return error;
      followedLink_ = false;
    }
  }

  int EnterRoot() {
    int root = Retried([] { return FileCalls.OpenAt(AT_FDCWD, "/", StepFlags | O_DIRECTORY, 0); });
    if (root < 0) return errno;
    EnterDirectory(root);
    return 0;
  }

  void EnterDirectory(int directory) {
    if (found_.OpenedDirectory) FileCalls.Close(found_.Directory);
    found_.Directory = directory;
    found_.OpenedDirectory = true;
  }

  // A component with more after it: a directory, or a link to follow.
  int StepToDirectory(const char* component) {
    int step = Retried([&] { return FileCalls.OpenAt(found_.Directory, component, StepFlags, 0); });
    if (step < 0) return errno;
    struct stat status;
    int error = Retried([&] { return FileCalls.Fstat(step, &status); }) == 0 ? 0 : errno;
    if (error == 0) error = CheckEntry(status);
    bool entered = error == 0 && S_ISDIR(status.st_mode);
    if (error == 0 && S_ISLNK(status.st_mode)) error = Follow(step, status);
    else if (error == 0 && !entered) error = ENOTDIR;
    if (!entered) {
      FileCalls.Close(step);
      return error;
    }
    EnterDirectory(step);
    return CheckLinksReached(&status);
  }

  // The last component: the file itself, absent, or a link to follow. It is
  // held by an O_PATH handle until it is judged, so that nothing a link may
  // lead to is opened for reading before every link on the way is trusted.
  int StepToFile(const char* component) {
    int step = Retried([&] { return FileCalls.OpenAt(found_.Directory, component, StepFlags, 0); });
    if (step < 0) return errno == ENOENT ? Absent(component) : errno;
    bool entry = atEntry_;
    struct stat status;
    int error = Retried([&] { return FileCalls.Fstat(step, &status); }) == 0 ? 0 : errno;
    if (error == 0) error = CheckEntry(status);
    if (error == 0 && S_ISLNK(status.st_mode)) {
      error = Follow(step, status);
      followedLink_ = error == 0;
    } else if (error == 0) {
      std::strcpy(found_.Leaf, component);
      found_.Status = status;
      int pending = pendingCount_;
      error = Judge(status);
      if (error == 0) error = OpenJudged(status);
      // Looked at anew, the name is judged anew with every link that led to it.
      if (error == LookAgain) {
        pendingCount_ = pending;
        atEntry_ = entry;
      }
    }
    FileCalls.Close(step);
    return error == LookAgain ? Retry(component) : error;
  }

  // The name changed between its look and its opening: it is looked at anew.
  int Retry(const char* component) {
    Drop(found_.Descriptor);
    if (++links_ > MostLinksFollowed) return ELOOP;
    followedLink_ = true;
    return remaining_.Prepend(component, std::strlen(component)) ? 0 : ENAMETOOLONG;
  }

  static void Drop(int& descriptor) {
    if (descriptor >= 0) FileCalls.Close(descriptor);
    descriptor = -1;
  }

  int Absent(const char* component) {
    std::strcpy(found_.Leaf, component);
    return CheckLinksReached(nullptr);
  }

  // A game in hand: a regular file, reached by trusted links only, and the
  // one name of its contents (a rename would part it from any other).
  int Judge(const struct stat& status) {
    if (int error = CheckLinksReached(&status); error != 0) return error;
    if (!S_ISREG(status.st_mode)) return EISDIR;
    if (status.st_nlink > 1) return Refuse(FileFailure::MoreThanOneLink);
    return 0;
  }

  // Opens for reading the very file judged; one put in its place since is
  // let go unread.
  int OpenJudged(const struct stat& judged) {
    int file = Retried([&] { return FileCalls.OpenAt(found_.Directory, found_.Leaf, ReadFlags, 0); });
    if (file < 0) return errno == ELOOP || errno == ENOENT ? LookAgain : errno;
    found_.Descriptor = file;
    if (Retried([&] { return FileCalls.Fstat(file, &found_.Status); }) != 0) return errno;
    bool same = found_.Status.st_dev == judged.st_dev && found_.Status.st_ino == judged.st_ino;
    return same ? 0 : LookAgain;
  }

  // The entry the name names in the starting directory, where it must be
  // the user's: the run holds its ids as the account that placed it there.
  int CheckEntry(const struct stat& status) {
    bool entry = atEntry_;
    atEntry_ = false;
    bool placed = !entry || entryOwner_ == EntryOwner::Any || status.st_uid == user_;
    return placed ? 0 : Refuse(FileFailure::PlacerChanged);
  }

  // Puts the link's target in front of what is left to walk.
  int Follow(int link, const struct stat& status) {
    if (++links_ > MostLinksFollowed || pendingCount_ == MostPendingLinks) return ELOOP;
    char target[PATH_MAX];
    ssize_t length = Retried([&] { return FileCalls.ReadLink(link, target, sizeof target); });
    if (length < 0) return errno;
    if (length == 0) return ENOENT;
    if (static_cast<size_t>(length) == sizeof target) return ENAMETOOLONG;
    pending_[pendingCount_++] = {status.st_uid, remaining_.Length()};
    if (!remaining_.Prepend(target, static_cast<size_t>(length))) return ENAMETOOLONG;
    if (target[0] != '/') return 0;
    return EnterRoot();
  }

  // Every link whose target has now been walked to its end must be one the
  // user may trust: the superuser's, the user's own, or the owner's of what
  // it leads to (nothing, for a link to an absent file).
  int CheckLinksReached(const struct stat* reached) {
    size_t left = remaining_.Length();
    for (; pendingCount_ > 0 && pending_[pendingCount_ - 1].RestLength >= left; --pendingCount_) {
      uid_t owner = pending_[pendingCount_ - 1].Owner;
      bool trusted = owner == 0 || owner == user_ || (reached != nullptr && owner == reached->st_uid);
      if (!trusted) return Refuse(FileFailure::UntrustedLink);
    }
    return 0;
  }

  bool UntrustedPending() const {
    for (int i = 0; i < pendingCount_; ++i)
      if (pending_[i].Owner != 0 && pending_[i].Owner != user_) return true;
    return false;
  }

  int Refuse(FileFailure failure) {
    refused_ = failure;
    return EACCES;
  }

  uid_t user_;
  EntryOwner entryOwner_;
  LookedUp& found_;
  Remaining remaining_;
  PendingLink pending_[MostPendingLinks];
  int pendingCount_ = 0;
  int links_ = 0;
  bool atEntry_ = true;
  bool followedLink_ = false;
  FileFailure refused_ = FileFailure::None;
};

}  // namespace

FileFailure LookUp(int start, const char* name, uid_t user, EntryOwner entryOwner, LookedUp& found) {
  Walk walk(start, user, entryOwner, found);
  int error = walk.Run(name);
  if (error == 0) return FileFailure::None;
  Forget(found);
  return walk.Refused() != FileFailure::None ? walk.Refused() : CauseOfError(error);
}

void Forget(LookedUp& found) {
  if (found.Descriptor >= 0) FileCalls.Close(found.Descriptor);
  if (found.OpenedDirectory) FileCalls.Close(found.Directory);
  found = LookedUp{};
}
