#include "host/kept_words.hpp"

namespace {

constexpr size_t KeptStart = 1 << 19;
constexpr size_t KeptEnd = 1 << 19;

}  // namespace

void KeepSaid(KelvorRun& run, const char* bytes, size_t count) {
  run.Said.append(bytes, count);
  if (run.Said.size() <= KeptStart + KeptEnd) return;
  const size_t cut = run.Said.size() - KeptStart - KeptEnd;
  run.Said.erase(KeptStart, cut);
  run.LeftOut += static_cast<long long>(cut);
  run.CutAt = KeptStart;
}
