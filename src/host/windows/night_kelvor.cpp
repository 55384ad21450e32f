#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "host/kept_words.hpp"
#include "host/night.hpp"
#include "host/windows/night_calls.hpp"
#include "host/windows/night_names.hpp"

namespace {

// kelvor's words wait in its pipe, read this often and at its end.
constexpr DWORD DrainMilliseconds = 100;
constexpr DWORD PipeBytes = 1 << 20;
// A kelvor ended by the night ends as a break would have ended it.
constexpr UINT EndedStatus = 255;
constexpr ULONGLONG Never = ~0ULL;

// A stop asked of the night (Ctrl-C, Ctrl-Break, its console closed) is
// kelvor's to act on first, as a break: kelvor's process group hears none
// but the one the night sends it.
std::atomic<bool> stopAsked = false;

BOOL WINAPI OnConsoleControl(DWORD event) {
  stopAsked = true;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Closed, the console ends the night when this returns: it does not,
  // and the night ends kelvor and itself in the time the system gives.
  for (;;) Sleep(INFINITE);
}

// The kelvor.exe beside this program, never one found by a search.
DWORD KelvorBeside(std::wstring& program) {
  if (DWORD error = NightCalls.ProgramPath(program); error != 0) return error;
  program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"kelvor.exe";
  return 0;
}

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& argument : arguments) line += L" " + WidePath(argument);
  return line;
}

// kelvor's process, in its job, watched by its handle until it has ended
// and its streams are closed.
class Watch {
 public:
  Watch(const PROCESS_INFORMATION& kelvor, HANDLE job, HANDLE output, int timeoutSeconds, int graceSeconds)
      : kelvor_(kelvor), job_(job), output_(output), grace_(static_cast<ULONGLONG>(graceSeconds) * 1000),
        limit_(GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds) * 1000) {}
  ~Watch() {
    for (HANDLE handle : {output_, kelvor_.hThread, kelvor_.hProcess, job_})
      if (handle != INVALID_HANDLE_VALUE) NightCalls.Close(handle);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  KelvorRun Run();

 private:
  DWORD MillisecondsToNextStep() const;
  void Drain(bool toTheEnd);
  void AskToEnd(ULONGLONG now);
  void KeepTime();
  void EndJob() { NightCalls.EndJob(job_, EndedStatus); }

  PROCESS_INFORMATION kelvor_;
  HANDLE job_, output_;
  ULONGLONG grace_, limit_, end_ = Never;
  bool asked_ = false;
  KelvorRun run_;
};

DWORD Watch::MillisecondsToNextStep() const {
  ULONGLONG next = std::min(end_, asked_ ? Never : limit_), now = GetTickCount64();
  return next <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(next - now, DrainMilliseconds));
}

// What waits in the pipe, or every byte until no one holds its other end.
void Watch::Drain(bool toTheEnd) {
  char bytes[65536];
  while (output_ != INVALID_HANDLE_VALUE) {
    DWORD waiting = sizeof bytes, got = 0;
    bool broken = !toTheEnd && NightCalls.Waiting(output_, &waiting) != 0;
    if (!broken && waiting == 0) return;
    if (broken || NightCalls.Read(output_, bytes, std::min<DWORD>(waiting, sizeof bytes), &got) != 0) {
      NightCalls.Close(output_);
      output_ = INVALID_HANDLE_VALUE;
      return;
    }
    KeepSaid(run_, bytes, static_cast<size_t>(got));
  }
}

// A break to kelvor's group where a console lets one be sent, and the end
// after the grace; where none can be, the end at once.
void Watch::AskToEnd(ULONGLONG now) {
  asked_ = true;
  if (NightCalls.SendBreak(kelvor_.dwProcessId) == 0) {
    end_ = std::min(end_, now + grace_);
  } else {
    EndJob();
  }
}

void Watch::KeepTime() {
  ULONGLONG now = GetTickCount64();
  if (!asked_ && now >= limit_) {
    run_.TimedOut = true;
    AskToEnd(now);
  } else if (!asked_ && stopAsked) {
    AskToEnd(now);
  } else if (end_ != Never && now >= end_) {
    EndJob();
    end_ = Never;
  }
}

KelvorRun Watch::Run() {
  for (;;) {
    DWORD waited = NightCalls.WaitFor(kelvor_.hProcess, MillisecondsToNextStep());
    Drain(false);
    if (waited == 0) break;
    // Unseen, kelvor's end is made one.
    if (waited != WAIT_TIMEOUT) {
      run_.WaitError = static_cast<int>(waited);
      break;
    }
    KeepTime();
  }
  // Whatever kelvor left in its job goes with it, and its pipe closes.
  EndJob();
  Drain(true);
  DWORD status = EndedStatus;
  NightCalls.ExitCode(kelvor_.hProcess, &status);
  run_.Status = static_cast<int>(status);
  return run_;
}

KelvorRun Failed(DWORD error, bool notEntered = false) {
  KelvorRun run;
  run.StartError = static_cast<int>(error);
  run.NotEntered = notEntered;
  return run;
}

}  // namespace

KelvorRun RunKelvor(const Way& games, const std::vector<std::string>& arguments, int timeoutSeconds,
                    int graceSeconds) {
  std::wstring program, directory = WidePath(games.Entered);
  if (DWORD error = KelvorBeside(program); error != 0) return Failed(error);
  std::wstring line = CommandLine(program, arguments);
  HANDLE reader, writer, job;
  if (DWORD error = NightCalls.Pipe(&reader, &writer, PipeBytes); error != 0) return Failed(error);
  if (DWORD error = NightCalls.MakeJob(&job); error != 0) {
    NightCalls.Close(reader);
    NightCalls.Close(writer);
    return Failed(error);
  }
  NightCalls.HearBreaks(OnConsoleControl);
  // Started suspended, it runs nothing before it is in its job.
  PROCESS_INFORMATION kelvor = {};
  DWORD error = NightCalls.StartSuspended(program.c_str(), line.data(), directory.c_str(), writer, &kelvor);
  bool started = error == 0;
  NightCalls.Close(writer);
  if (started && (error = NightCalls.AssignToJob(job, kelvor.hProcess)) != 0)
    NightCalls.EndProcess(kelvor.hProcess, EndedStatus);
  if (started && error == 0) error = NightCalls.Resume(kelvor.hThread);
  if (error != 0) {
    if (started) {
      NightCalls.EndJob(job, EndedStatus);
      NightCalls.Close(kelvor.hThread);
      NightCalls.Close(kelvor.hProcess);
    }
    NightCalls.Close(reader);
    NightCalls.Close(job);
    return Failed(error, !started && error == ERROR_DIRECTORY);
  }
  return Watch(kelvor, job, reader, timeoutSeconds, graceSeconds).Run();
}
