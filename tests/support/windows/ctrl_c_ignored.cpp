// Runs the program given with Ctrl-C ignored, as a parent that turned the
// console's Ctrl-C off hands that on to its children, and ends with its
// status: for the test that a break ignored at start stays ignored.
#include <windows.h>

#include <string>

int wmain(int, wchar_t**) {
  std::wstring line = GetCommandLineW();
  // The rest of the command line after this program's own name.
  size_t at = line[0] == L'"' ? line.find(L'"', 1) + 1 : line.find(L' ');
  std::wstring rest = at == std::wstring::npos ? L"" : line.substr(at);
  rest.erase(0, rest.find_first_not_of(L' '));
  SetConsoleCtrlHandler(nullptr, TRUE);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, rest.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return 127;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
