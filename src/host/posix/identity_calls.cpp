#include "host/posix/identity_calls.hpp"

#include <grp.h>
#include <sys/fsuid.h>
#include <unistd.h>

using enum OnFailure;

const IdentityCalls SystemIdentityCalls = {
    {{"getpwuid_r", Reported},
     [](uid_t user, passwd* entry, char* buffer, size_t size, passwd** found) {
       return getpwuid_r(user, entry, buffer, size, found);
     }},
    {{"getgrouplist", Reported},
     [](const char* user, gid_t group, gid_t* groups, int* count) {
       return getgrouplist(user, group, groups, count);
     }},
    {{"setgroups", Reported}, [](size_t count, const gid_t* groups) { return setgroups(count, groups); }},
    {{"getgroups", Reported}, [](int count, gid_t* groups) { return getgroups(count, groups); }},
    {{"setgid", Reported}, [](gid_t group) { return setgid(group); }},
    {{"setuid", Reported}, [](uid_t user) { return setuid(user); }},
    {{"setegid", Reported}, [](gid_t group) { return setegid(group); }},
    {{"setfsuid", Reported}, [](uid_t user) { return setfsuid(user); }},
    {{"setfsgid", Reported}, [](gid_t group) { return setfsgid(group); }},
    {{"getresuid", Reported},
     [](uid_t* real, uid_t* effective, uid_t* saved) { return getresuid(real, effective, saved); }},
    {{"getresgid", Reported},
     [](gid_t* real, gid_t* effective, gid_t* saved) { return getresgid(real, effective, saved); }},
    {{"geteuid", Reported}, [] { return geteuid(); }},
    {{"getegid", Reported}, [] { return getegid(); }},
};

IdentityCalls IdCalls = SystemIdentityCalls;
