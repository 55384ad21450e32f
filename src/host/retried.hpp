#pragma once

#include <cerrno>

// A call interrupted by a signal is simply made again: the break handler
// does not restart calls, so that a break can end a wait for output.
template <typename Call>
auto RetriedOnInterrupt(Call call) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}
