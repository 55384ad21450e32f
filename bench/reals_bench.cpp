#include <benchmark/benchmark.h>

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
  FileReal value = *TokenToReal("5.47912345600128E+0003");
  for (auto _ : state) benchmark::DoNotOptimize(RealText(value));
}
BENCHMARK(BM_RealText);

}  // namespace
