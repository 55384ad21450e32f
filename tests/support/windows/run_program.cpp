// The program runner of support/run_program.hpp on Windows: the command in
// a process group of its own, its standard input the NUL device, both
// output streams captured through pipes. A planned signal is sent as a
// Ctrl-Break to that group, where a console lets one be sent.
#include "support/run_program.hpp"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

std::wstring Wide(const std::string& text) { return std::filesystem::path(text).wstring(); }

// One argument as the C run-time's parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument must be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      // Held back until the next character is known, since backslashes are special to the parser
      // only before a quote.
      ++backslashes;
      continue;
    }
    // Before a quote the run is doubled and one more escapes the quote: one backslash and a quote
    // become three backslashes and a quote. Before anything else the run is copied as it is.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& command) {
  std::wstring line;
  for (const std::string& word : command) line += (line.empty() ? L"" : L" ") + Quoted(Wide(word));
  return line;
}

// This process's environment with the extra entries in place of their names' own.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::map<std::wstring, std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a row of NUL-terminated strings ended by an empty one.
  for (const wchar_t* at = block; *at != L'\0'; at += wcslen(at) + 1) {
    std::wstring entry = at;
    // Searched from 1 because Windows keeps per-drive directories under names that begin with an
    // equals sign, such as "=C:".
    size_t equals = entry.find(L'=', 1);
    if (equals != std::wstring::npos) entries[entry.substr(0, equals)] = entry;
  }
  FreeEnvironmentStringsW(block);
  for (const std::string& entry : extra) {
    std::wstring wide = Wide(entry);
    entries[wide.substr(0, wide.find(L'='))] = wide;
  }
  std::wstring result;
  for (const auto& [name, entry] : entries) result += entry + L'\0';
  // The second NUL ends the block: A=1 and B=2 give "A=1\0B=2\0\0".
  return result + L'\0';
}

// Reads until the last write end of the pipe is closed, then closes the reader, which it owns.
void Drain(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
  CloseHandle(pipe);
}

void InheritablePipe(HANDLE& reader, HANDLE& writer) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&reader, &writer, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // CreatePipe made both ends inheritable; the child is to have only the writer.
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& command, const ProgramOptions& options) {
  HANDLE outReader, outWriter, errReader, errWriter;
  InheritablePipe(outReader, outWriter);
  InheritablePipe(errReader, errWriter);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = outWriter;
  startup.hStdError = errWriter;
  std::wstring line = CommandLine(command);
  std::wstring environment = EnvironmentBlock(options.Environment);
  std::wstring directory = Wide(options.Directory);
  PROCESS_INFORMATION process = {};
  // The command line must be a writable buffer, which CreateProcessW may modify. The new group
  // lets a Ctrl-Break reach the child without reaching this process, and the Unicode flag matches
  // the wide environment block.
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                directory.c_str(), &startup, &process);
  // Taken before the CloseHandle calls, which could overwrite the last error.
  DWORD failure = started ? 0 : GetLastError();
  // With this process's copies of the write ends left open, Drain would never see the end of the
  // output.
  CloseHandle(outWriter);
  CloseHandle(errWriter);
  CloseHandle(nul);
  ProgramRun run;
  if (!started) {
    CloseHandle(outReader);
    CloseHandle(errReader);
    run.Status = 127;
    run.Err = "CreateProcessW failed with error " + std::to_string(failure);
    return run;
  }
  // Both streams are read at once: a child blocked on a full error pipe would never finish its
  // standard output.
  std::thread errors(Drain, errReader, std::ref(run.Err));
  if (options.Signal != 0) {
    // The wait doubles as the delay: a child that ends before SignalAfter is sent nothing. Its
    // process id is also its group's id, and any nonzero Signal becomes a Ctrl-Break.
    if (WaitForSingleObject(
            process.hProcess,
            static_cast<DWORD>(
                std::chrono::duration_cast<std::chrono::milliseconds>(options.SignalAfter).count())) ==
        WAIT_TIMEOUT)
      GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
  }
  Drain(outReader, run.Out);
  // run.Err belongs to the thread until this join.
  errors.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  run.Status = static_cast<int>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

ProgramRun RunKelvor(const std::vector<std::string>& arguments, const ProgramOptions& options) {
  std::vector<std::string> command = {KELVOR_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, options);
}
