#pragma once

// How far the long sweeps go. A sanitized or emulated build is several
// times slower, so it samples: SweepSampling is the share it takes (one in
// KELVOR_SAMPLED_SWEEPS cases), 1 in a plain build.
#ifdef KELVOR_SAMPLED_SWEEPS
constexpr int SweepSampling = KELVOR_SAMPLED_SWEEPS;
#else
constexpr int SweepSampling = 1;
#endif

// `variable` from the environment, or `otherwise` when it is unset. A
// setting that is no whole number of at least 1 fails the test and gives 0,
// so that a mistyped knob stops the sweep loudly rather than quietly skip it.
int SweepKnob(const char* variable, int otherwise);
