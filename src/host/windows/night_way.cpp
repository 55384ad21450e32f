#include <windows.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "host/night.hpp"
#include "host/windows/night_access.hpp"
#include "host/windows/night_calls.hpp"
#include "host/windows/night_names.hpp"

namespace {

constexpr ACCESS_MASK WalkAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL;
// Held without sharing its removal, a folder the walk stands in cannot be
// renamed or removed, nor one above it: the way stays the one walked.
constexpr ULONG WalkShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// How much of a whole path is its root: C:\, \\server\share\, \\?\C:\ or
// \\?\UNC\server\share\.
size_t RootLength(const std::wstring& path) {
  auto past = [&](size_t at, int names) {
    for (int i = 0; i < names && at < path.size(); ++i) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  };
  if (path.starts_with(L"\\\\?\\UNC\\")) return past(8, 2);
  if (path.starts_with(L"\\\\?\\")) return past(4, 1);
  if (path.starts_with(L"\\\\")) return past(2, 2);
  return past(0, 1);
}

std::deque<std::wstring> NamesOf(std::wstring_view path) {
  std::deque<std::wstring> names;
  for (size_t start = 0; start <= path.size();) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::wstring_view name = path.substr(start, end - start);
    if (!name.empty() && name != L".") names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

// The path Windows names the folder by now, without the \\?\ it adds; the
// walked one where it names none.
std::string EnteredPath(HANDLE directory, const std::wstring& walked) {
  std::wstring final;
  if (NightCalls.FinalPath(directory, final) != 0) return NarrowOr(walked, "");
  if (final.starts_with(L"\\\\?\\UNC\\")) final.replace(0, 8, L"\\\\");
  else if (final.starts_with(L"\\\\?\\")) final.erase(0, 4);
  return NarrowOr(final, NarrowOr(walked, ""));
}

// From the root of the whole path, one folder at a time, each opened
// relative to the handle of the last as itself: a reparse point (a link, a
// junction, a mount point) is never followed but refused, for whoever could
// place one could point the night anywhere.
class Walk {
 public:
  ~Walk() { Let(directory_); }
  Walk() = default;
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  bool Start(std::string_view path, std::deque<std::wstring>& names);
  bool Step(const std::wstring& name);
  bool Through(std::deque<std::wstring>& names) {
    for (; !names.empty(); names.pop_front())
      if (!Step(names.front())) return false;
    return true;
  }
  bool Stop(WayStop stop, std::wstring_view name, DWORD error) {
    way_.Stop = stop;
    way_.Name = NarrowOr(name, "?");
    way_.Error = static_cast<int>(error);
    return false;
  }
  Way Handed() {
    way_.Entered = EnteredPath(directory_, walked_);
    way_.Directory = reinterpret_cast<NightHandle>(directory_);
    directory_ = INVALID_HANDLE_VALUE;
    return way_;
  }
  Way& Reached() { return way_; }
  HANDLE Directory() const { return directory_; }
  const std::wstring& Walked() const { return walked_; }

 private:
  bool Enter(HANDLE handle, std::wstring_view name, std::wstring walked);
  static void Let(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) NightCalls.Close(handle);
    handle = INVALID_HANDLE_VALUE;
  }

  HANDLE directory_ = INVALID_HANDLE_VALUE;
  std::wstring walked_;
  Way way_;
};

bool Walk::Enter(HANDLE handle, std::wstring_view name, std::wstring walked) {
  BY_HANDLE_FILE_INFORMATION information;
  DWORD error = NightCalls.Information(handle, &information);
  if (error == 0 && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    error = ERROR_CANT_ACCESS_FILE;
  else if (error == 0 && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    error = ERROR_DIRECTORY;
  if (error != 0) {
    NightCalls.Close(handle);
    return Stop(WayStop::CannotEnter, name, error);
  }
  Let(directory_);
  directory_ = handle;
  walked_ = std::move(walked);
  return true;
}

bool Walk::Start(std::string_view path, std::deque<std::wstring>& names) {
  std::wstring wide = WidePath(path), whole;
  if (wide.empty()) return Stop(WayStop::CannotEnter, L"?", ERROR_NO_UNICODE_TRANSLATION);
  if (DWORD error = NightCalls.FullPath(wide.c_str(), whole); error != 0)
    return Stop(WayStop::CannotEnter, wide, error);
  std::wstring root = whole.substr(0, RootLength(whole));
  if (root.empty() || !IsSeparator(root.back())) root += L'\\';
  names = NamesOf(std::wstring_view(whole).substr(std::min(root.size(), whole.size())));
  HANDLE opened;
  if (DWORD error = NightCalls.OpenRoot(root.c_str(), WalkAccess, &opened); error != 0)
    return Stop(WayStop::CannotEnter, root, error);
  return Enter(opened, root, root);
}

bool Walk::Step(const std::wstring& name) {
  HANDLE opened;
  if (DWORD error = NightCalls.OpenAt(directory_, name.c_str(), WalkAccess, WalkShare, FILE_OPEN,
                                      FILE_DIRECTORY_FILE, &opened);
      error != 0)
    return Stop(WayStop::CannotEnter, name, error);
  return Enter(opened, name, walked_ + (IsSeparator(walked_.back()) ? L"" : L"\\") + name);
}

// The well-known accounts that write a log's folder without it being
// others': Administrators, SYSTEM, the creator of an entry (for what it
// made), the system's installer.
bool IsWellKnownWriter(PSID sid) {
  static const WELL_KNOWN_SID_TYPE known[] = {WinBuiltinAdministratorsSid, WinLocalSystemSid, WinCreatorOwnerSid};
  for (WELL_KNOWN_SID_TYPE type : known)
    if (IsWellKnownSid(sid, type)) return true;
  // NT SERVICE\TrustedInstaller
  static const DWORD installer[] = {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464};
  SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
  const BYTE nt[6] = {0, 0, 0, 0, 0, 5};
  if (*GetSidSubAuthorityCount(sid) != 6 || std::memcmp(authority->Value, nt, 6) != 0) return false;
  for (DWORD i = 0; i < 6; ++i)
    if (*GetSidSubAuthority(sid, i) != installer[i]) return false;
  return true;
}

constexpr ACCESS_MASK WritesFolder = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

Arrangers WritersOfAccessList(PACL dacl, PSID owner, PSID runner) {
  // No list at all lets everyone do anything.
  if (dacl == nullptr) return Arrangers::Several;
  auto trusted = [&](PSID sid) {
    return IsWellKnownWriter(sid) || (runner != nullptr && EqualSid(sid, runner));
  };
  bool ownerTrusted = owner != nullptr && trusted(owner);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return Arrangers::Several;
    bool allows = header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE;
    bool allowsObject = header->AceType == ACCESS_ALLOWED_OBJECT_ACE_TYPE ||
                        header->AceType == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE ||
                        header->AceType == ACCESS_ALLOWED_COMPOUND_ACE_TYPE;
    if (!allows && !allowsObject) continue;
    // Every allowing entry keeps its mask first; an inherit-only one still
    // lets its account write the log the folder's entries inherit it into.
    auto* entry = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    if ((entry->Mask & WritesFolder) == 0) continue;
    if (allowsObject) return Arrangers::Several;
    PSID sid = &entry->SidStart;
    if (trusted(sid)) continue;
    if (IsWellKnownSid(sid, WinCreatorOwnerRightsSid) && ownerTrusted) continue;
    return Arrangers::Several;
  }
  return Arrangers::None;
}

namespace {

// Who may put an entry in the folder, from its access list.
bool JudgeFolder(Walk& walk) {
  union {
    TOKEN_USER User;
    BYTE Room[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
  } runner;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = NightCalls.Runner(&runner, sizeof runner);
  if (error == 0) error = NightCalls.GetSecurity(walk.Directory(), &owner, &dacl, &descriptor);
  if (error != 0) return walk.Stop(WayStop::CannotEnter, walk.Walked(), error);
  walk.Reached().By = WritersOfAccessList(dacl, owner, runner.User.User.Sid);
  LocalFree(descriptor);
  return true;
}

bool IsAbsent(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The log's own folder, absent: a dry run says it would be made; a night
// makes it Administrators' and SYSTEM's and enters it as any other.
bool MakeLogDirectory(Walk& walk, const std::wstring& name, bool makeAbsent) {
  Way& way = walk.Reached();
  if (way.Stop != WayStop::CannotEnter || !IsAbsent(static_cast<DWORD>(way.Error))) return false;
  way.Stop = WayStop::None;
  if (!makeAbsent) {
    way.WouldBeMade = true;
    way.Entered = NarrowOr(walk.Walked() + L"\\" + name, "");
    return true;
  }
  HANDLE made;
  DWORD error = NightCalls.MakeDirectoryAt(walk.Directory(), name.c_str(), &made);
  if (error == 0) NightCalls.Close(made);
  else if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
    return walk.Stop(WayStop::CannotMake, name, error);
  return walk.Step(name);
}

}  // namespace

Way WalkToGames(std::string_view path) {
  Walk walk;
  std::deque<std::wstring> names;
  if (!walk.Start(path, names) || !walk.Through(names)) return walk.Reached();
  return walk.Handed();
}

Way WalkToLogDirectory(std::string_view path, bool makeAbsent) {
  // "C:" split from C:\kelvor.log is that drive's root, not its working folder.
  std::string directory(path);
  if (directory.size() == 2 && directory[1] == ':') directory += '\\';
  Walk walk;
  std::deque<std::wstring> names;
  if (!walk.Start(directory, names)) return walk.Reached();
  std::wstring own = names.empty() ? L"" : names.back();
  if (!names.empty()) names.pop_back();
  if (!walk.Through(names)) return walk.Reached();
  if (!own.empty() && !walk.Step(own) && !MakeLogDirectory(walk, own, makeAbsent)) return walk.Reached();
  if (walk.Reached().WouldBeMade) return walk.Reached();
  if (!JudgeFolder(walk)) return walk.Reached();
  return walk.Handed();
}
