// A kelvor.exe that begins a game and never finishes it, for the night's
// time limit: it ends only when it is ended, and names its process so that
// a test can see it gone.
#include <windows.h>

#include <string>

int main() {
  const std::string said = "Kelvor v2.40\r\nkelvor_that_hangs: process " + std::to_string(GetCurrentProcessId()) +
                           "\r\nProcessing game #3\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), said.data(), static_cast<DWORD>(said.size()), &written, nullptr);
  for (;;) Sleep(INFINITE);
}
