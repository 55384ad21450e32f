#include "host/windows/night_calls.hpp"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <cstdint>
#include <cwchar>
#include <vector>

#include "host/windows/os_errors.hpp"

namespace {

// A length answered by a call that fills a buffer: grown until it fits.
template <class Fill>
DWORD Filled(std::wstring& text, Fill fill) {
  for (DWORD size = MAX_PATH;;) {
    text.resize(size);
    DWORD length = fill(text.data(), size);
    if (length == 0) return GetLastError();
    if (length < size) {
      text.resize(length);
      return 0;
    }
    size = length + 1 > size * 2 ? length + 1 : size * 2;
  }
}

DWORD FullPath(const wchar_t* path, std::wstring& whole) {
  return Filled(whole, [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path, size, buffer, nullptr); });
}

DWORD OpenRoot(const wchar_t* root, ACCESS_MASK access, HANDLE* opened) {
  *opened = CreateFileW(root, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return *opened == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

// As the package makes /var/log/kelvor root's 0750: Administrators and
// SYSTEM alone may write it, Users may read it.
DWORD MakeDirectoryAt(HANDLE directory, const wchar_t* name, HANDLE* made) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &descriptor, nullptr))
    return GetLastError();
  DWORD error = OpenAtWithSecurity(directory, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE, descriptor, made);
  LocalFree(descriptor);
  return error;
}

DWORD FinalPath(HANDLE handle, std::wstring& path) {
  return Filled(path, [&](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  });
}

DWORD GetSecurity(HANDLE handle, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
  return GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, owner,
                         nullptr, dacl, nullptr, descriptor);
}

DWORD Runner(void* user, DWORD size) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return GetLastError();
  DWORD length = 0;
  DWORD error = LastError(GetTokenInformation(token, TokenUser, user, size, &length));
  CloseHandle(token);
  return error;
}

// The whole file, however far it grows.
DWORD Lock(HANDLE file, bool lock) {
  OVERLAPPED from = {};
  return LastError(lock ? LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from)
                        : UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &from));
}

DWORD StandardHandle(DWORD which, HANDLE* handle) {
  *handle = GetStdHandle(which);
  if (*handle == INVALID_HANDLE_VALUE) return GetLastError();
  return *handle == nullptr ? ERROR_INVALID_HANDLE : 0;
}

DWORD ProgramPath(std::wstring& path) {
  return Filled(path, [&](wchar_t* buffer, DWORD size) {
    DWORD length = GetModuleFileNameW(nullptr, buffer, size);
    // Cut short, it answers the size it was given.
    return length == size ? size + 1 : length;
  });
}

DWORD Pipe(HANDLE* reader, HANDLE* writer, DWORD size) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  if (!CreatePipe(reader, writer, &inherited, size)) return GetLastError();
  if (SetHandleInformation(*reader, HANDLE_FLAG_INHERIT, 0)) return 0;
  DWORD error = GetLastError();
  CloseHandle(*reader);
  CloseHandle(*writer);
  return error;
}

DWORD Waiting(HANDLE pipe, DWORD* waiting) {
  return LastError(PeekNamedPipe(pipe, nullptr, 0, nullptr, waiting, nullptr));
}

DWORD MakeJob(HANDLE* job) {
  *job = CreateJobObjectW(nullptr, nullptr);
  if (*job == nullptr) return GetLastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (SetInformationJobObject(*job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return 0;
  DWORD error = GetLastError();
  CloseHandle(*job);
  return error;
}

// The night's standard input, as a handle the child may inherit; none
// where the night has none.
HANDLE InheritedInput() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE), copy = nullptr;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// Only the handles named in its list are inherited, whatever else of the
// night's could be: never the log's.
DWORD StartSuspended(const wchar_t* program, wchar_t* commandLine, const wchar_t* directory, HANDLE output,
                     PROCESS_INFORMATION* started) {
  HANDLE inherited[2] = {output, InheritedInput()};
  DWORD count = inherited[1] == nullptr ? 1 : 2;
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::uint64_t> room(size / sizeof(std::uint64_t) + 1);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(room.data());
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited[1];
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  startup.lpAttributeList = attributes;
  DWORD error = 0;
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    error = GetLastError();
  } else {
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   count * sizeof(HANDLE), nullptr, nullptr) ||
        !CreateProcessW(program, commandLine, nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        directory, &startup.StartupInfo, started))
      error = GetLastError();
    DeleteProcThreadAttributeList(attributes);
  }
  if (inherited[1] != nullptr) CloseHandle(inherited[1]);
  return error;
}

DWORD WaitFor(HANDLE handle, DWORD milliseconds) {
  DWORD waited = WaitForSingleObject(handle, milliseconds);
  return waited == WAIT_OBJECT_0 ? 0 : waited == WAIT_TIMEOUT ? WAIT_TIMEOUT : GetLastError();
}

}  // namespace

using enum OnFailure;

const NightSystemCalls SystemNightCalls = {
    {{"getfullpathname"}, FullPath},
    {{"open"}, OpenRoot},
    {{"open"},
     [](HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
        HANDLE* opened) {
       return SystemFileCalls.OpenAt.Function(directory, name, access, share, disposition, options, opened);
     }},
    {{"mkdir"}, MakeDirectoryAt},
    {{"close", StillCloses}, [](HANDLE handle) { return SystemFileCalls.Close.Function(handle); }},
    {{"information"},
     [](HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
       return SystemFileCalls.Information.Function(handle, information);
     }},
    {{"getfinalpathname"}, FinalPath},
    {{"getsecurity"}, GetSecurity},
    {{"gettokeninformation"}, Runner},
    {{"list"},
     [](HANDLE directory, void* buffer, DWORD size, bool restart) {
       return SystemFileCalls.ListDirectory.Function(directory, buffer, size, restart);
     }},
    {{"lockfile"}, Lock},
    {{"write"},
     [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
       return SystemFileCalls.Write.Function(file, bytes, count, written);
     }},
    {{"write"},
     [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
       return SystemFileCalls.Write.Function(file, bytes, count, written);
     }},
    {{"getstdhandle"}, StandardHandle},
    {{"getmodulefilename"}, ProgramPath},
    {{"createpipe"}, Pipe},
    {{"peeknamedpipe"}, Waiting},
    {{"read"},
     [](HANDLE pipe, void* bytes, DWORD count, DWORD* got) {
       return LastError(ReadFile(pipe, bytes, count, got, nullptr));
     }},
    {{"createjobobject"}, MakeJob},
    {{"createprocess"}, StartSuspended},
    {{"assignprocesstojobobject"},
     [](HANDLE job, HANDLE process) { return LastError(AssignProcessToJobObject(job, process)); }},
    {{"terminateprocess"},
     [](HANDLE process, UINT status) { return LastError(TerminateProcess(process, status)); }},
    {{"resumethread"},
     [](HANDLE thread) { return ResumeThread(thread) == static_cast<DWORD>(-1) ? GetLastError() : 0; }},
    {{"waitforsingleobject"}, WaitFor},
    {{"getexitcodeprocess"},
     [](HANDLE process, DWORD* status) { return LastError(GetExitCodeProcess(process, status)); }},
    {{"generateconsolectrlevent"},
     [](DWORD group) { return LastError(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, group)); }},
    {{"terminatejobobject"}, [](HANDLE job, UINT status) { return LastError(TerminateJobObject(job, status)); }},
    {{"setconsolectrlhandler"}, [](PHANDLER_ROUTINE heard) { return LastError(SetConsoleCtrlHandler(heard, TRUE)); }},
};

NightSystemCalls NightCalls = SystemNightCalls;
