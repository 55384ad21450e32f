// Any bytes, on consoles of any size: the interpreter's invariants hold after
// every character, and nothing reads or writes outside the screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/support/ansi_invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick the console's size; 80 x 25 is the common one.
  const int columns = data[0] < 128 ? 80 : 1 + data[0] % 132;
  const int rows = data[1] < 128 ? 25 : 1 + data[1] % 60;
  ConsoleStartDetached(columns, rows);
  AnsiReset();
  for (std::size_t i = 2; i < size; ++i) {
    AnsiWriteChar(data[i]);
    if (const char* broken = BrokenAnsiInvariant()) {
      std::fprintf(stderr, "broken after byte %zu: %s\n", i, broken);
      std::abort();
    }
  }
  return 0;
}
