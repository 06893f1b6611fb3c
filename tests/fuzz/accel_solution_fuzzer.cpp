// The solution fuzzer with the acceleration tables prepared: every answer of
// solution() then comes from the accelerated search, is checked as there, and
// each real cube's text is also compared with the plain search's.
#define KELVARO_FUZZ_ACCELERATE 1
#include "solution_fuzzer.cpp"  // NOLINT(bugprone-suspicious-include)
