#pragma once

#include <pwd.h>
#include <sys/types.h>

#include "host/posix/file_calls.hpp"

// Its own hook: a test that fails the game files' calls leaves these be.
struct IdentityCall : PosixCall {
  static inline Hook Before = nullptr;
};

template <class Signature>
using IdentitySystemCall = SystemCall<IdentityCall, Signature>;

// Every call the run makes to learn and take an account's ids goes through
// this one table, so that a test can stand in for the user database and
// the kernel's ids, or fail any of them. The game directory is looked at
// through FileCalls.
struct IdentityCalls {
  // 0 and `found` set, or nullptr where the user has no entry; else the error.
  IdentitySystemCall<int(uid_t user, passwd* entry, char* buffer, size_t size, passwd** found)> UserEntry;
  // The groups of a login of `user`: -1 where `count` is too few, and `count` set to those needed.
  IdentitySystemCall<int(const char* user, gid_t group, gid_t* groups, int* count)> LoginGroups;
  IdentitySystemCall<int(size_t count, const gid_t* groups)> SetGroups;
  IdentitySystemCall<int(int count, gid_t* groups)> HeldGroups;
  IdentitySystemCall<int(gid_t group)> SetGroup;
  IdentitySystemCall<int(uid_t user)> SetUser;
  IdentitySystemCall<int(gid_t group)> SetEffectiveGroup;
  // Each answers the id held before the call, taken or not.
  IdentitySystemCall<int(uid_t user)> SetFileSystemUser;
  IdentitySystemCall<int(gid_t group)> SetFileSystemGroup;
  IdentitySystemCall<int(uid_t* real, uid_t* effective, uid_t* saved)> HeldUsers;
  IdentitySystemCall<int(gid_t* real, gid_t* effective, gid_t* saved)> HeldGroupIds;
  IdentitySystemCall<uid_t()> EffectiveUser;
  IdentitySystemCall<gid_t()> EffectiveGroup;
};

// The table in use; starts as a copy of SystemIdentityCalls.
extern IdentityCalls IdCalls;
extern const IdentityCalls SystemIdentityCalls;
