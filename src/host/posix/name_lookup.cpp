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
  Walk(int start, uid_t user, LookedUp& found) : user_(user), found_(found) {
    found_ = LookedUp{};
    found_.Directory = start;
  }

  int Run(const char* name) {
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

  // Whether the walk ended at a link it may not trust.
  bool RefusedLink() const { return refusedLink_; }

 private:
  int EnterRoot() {
    int root = Retried([] { return FileCalls.OpenAt(AT_FDCWD, "/", StepFlags | O_DIRECTORY, 0); });
    if (root < 0) return errno;
    EnterDirectory(root);
    return 0;
  }

  void EnterDirectory(int directory) {
    if (found_.OwnsDirectory) FileCalls.Close(found_.Directory);
    found_.Directory = directory;
    found_.OwnsDirectory = true;
  }

  // A component with more after it: a directory, or a link to follow.
  int StepToDirectory(const char* component) {
    int step = Retried([&] { return FileCalls.OpenAt(found_.Directory, component, StepFlags, 0); });
    if (step < 0) return errno;
    struct stat status;
    int error = Retried([&] { return FileCalls.Fstat(step, &status); }) == 0 ? 0 : errno;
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

  // The last component: the file itself, absent, or a link to follow.
  int StepToFile(const char* component) {
    int file = Retried([&] { return FileCalls.OpenAt(found_.Directory, component, ReadFlags, 0); });
    int error = file < 0 ? errno : 0;
    if (error == ELOOP) return StepThroughLink(component);
    std::strcpy(found_.Leaf, component);
    if (error == ENOENT) return CheckLinksReached(nullptr);
    if (error != 0) return error;
    found_.Descriptor = file;
    if (Retried([&] { return FileCalls.Fstat(file, &found_.Status); }) != 0) return errno;
    if (!S_ISREG(found_.Status.st_mode)) return EISDIR;
    return CheckLinksReached(&found_.Status);
  }

  int StepThroughLink(const char* component) {
    int link = Retried([&] { return FileCalls.OpenAt(found_.Directory, component, StepFlags, 0); });
    if (link < 0) return errno;
    struct stat status;
    int error = Retried([&] { return FileCalls.Fstat(link, &status); }) == 0 ? 0 : errno;
    // Replaced by a file since the first look: that file is taken next time round.
    if (error == 0 && !S_ISLNK(status.st_mode)) error = EAGAIN;
    if (error == 0) error = Follow(link, status);
    FileCalls.Close(link);
    if (error == EAGAIN) return Retry(component);
    followedLink_ = error == 0;
    return error;
  }

  int Retry(const char* component) {
    if (++links_ > MostLinksFollowed) return ELOOP;
    followedLink_ = true;
    return remaining_.Prepend(component, std::strlen(component)) ? 0 : ENAMETOOLONG;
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
      if (!trusted) {
        refusedLink_ = true;
        return EACCES;
      }
    }
    return 0;
  }

  uid_t user_;
  LookedUp& found_;
  Remaining remaining_;
  PendingLink pending_[MostPendingLinks];
  int pendingCount_ = 0;
  int links_ = 0;
  bool followedLink_ = false;
  bool refusedLink_ = false;
};

}  // namespace

FileFailure LookUp(int start, const char* name, uid_t user, LookedUp& found) {
  Walk walk(start, user, found);
  int error = walk.Run(name);
  if (error == 0) return FileFailure::None;
  Forget(found);
  return walk.RefusedLink() ? FileFailure::UntrustedLink : FailureOf(error);
}

void Forget(LookedUp& found) {
  if (found.Descriptor >= 0) FileCalls.Close(found.Descriptor);
  if (found.OwnsDirectory) FileCalls.Close(found.Directory);
  found = LookedUp{};
}
