#include "host/posix/identity_calls.hpp"

#include <grp.h>
#include <sys/fsuid.h>
#include <unistd.h>

const IdentityCalls SystemIdentityCalls = {
    {{"getpwuid_r"},
     [](uid_t user, passwd* entry, char* buffer, size_t size, passwd** found) {
       return getpwuid_r(user, entry, buffer, size, found);
     }},
    {{"getgrouplist"},
     [](const char* user, gid_t group, gid_t* groups, int* count) {
       return getgrouplist(user, group, groups, count);
     }},
    {{"setgroups"}, [](size_t count, const gid_t* groups) { return setgroups(count, groups); }},
    {{"getgroups"}, [](int count, gid_t* groups) { return getgroups(count, groups); }},
    {{"setgid"}, [](gid_t group) { return setgid(group); }},
    {{"setuid"}, [](uid_t user) { return setuid(user); }},
    {{"setegid"}, [](gid_t group) { return setegid(group); }},
    {{"setfsuid"}, [](uid_t user) { return setfsuid(user); }},
    {{"setfsgid"}, [](gid_t group) { return setfsgid(group); }},
    {{"getresuid"},
     [](uid_t* real, uid_t* effective, uid_t* saved) { return getresuid(real, effective, saved); }},
    {{"getresgid"},
     [](gid_t* real, gid_t* effective, gid_t* saved) { return getresgid(real, effective, saved); }},
    {{"geteuid"}, [] { return geteuid(); }},
    {{"getegid"}, [] { return getegid(); }},
};

IdentityCalls IdCalls = SystemIdentityCalls;
