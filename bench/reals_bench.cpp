#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>

#include "calendar/extended.hpp"
#include "calendar/real_text.hpp"

namespace {

void BM_TokenToReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TokenToReal("5.47912345600128E+0003"));
}
BENCHMARK(BM_TokenToReal);

void BM_TinyTokenToReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TokenToReal("-2.93873587705572E-0039"));
}
BENCHMARK(BM_TinyTokenToReal);

void BM_RealText(benchmark::State& state) {
  FileReal value = *TokenToReal("5.47912345600128E+0003").Value;
  for (auto _ : state) benchmark::DoNotOptimize(RealText(value));
}
BENCHMARK(BM_RealText);

// Varied operands, so that no one path of the rounding is all a run measures.
using OperandTable = std::array<Extended, 256>;

OperandTable RandomOperands() {
  std::mt19937_64 random(1);
  OperandTable table;
  for (Extended& value : table) {
    std::uint64_t bits = random();
    value = Extended::FromParts((bits & 1) != 0, bits | 1, static_cast<std::int32_t>(bits % 64) - 32);
  }
  return table;
}

template <Extended (*Operation)(Extended, Extended)>
void BM_Extended(benchmark::State& state) {
  const OperandTable operands = RandomOperands();
  std::size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Operation(operands[at], operands[(at + 1) % operands.size()]));
    at = (at + 1) % operands.size();
  }
}

Extended Add(Extended a, Extended b) { return a + b; }
Extended Multiply(Extended a, Extended b) { return a * b; }
Extended Divide(Extended a, Extended b) { return a / b; }
BENCHMARK(BM_Extended<Add>)->Name("BM_ExtendedAdd");
BENCHMARK(BM_Extended<Multiply>)->Name("BM_ExtendedMultiply");
BENCHMARK(BM_Extended<Divide>)->Name("BM_ExtendedDivide");

}  // namespace
