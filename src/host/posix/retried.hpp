#pragma once

#include <cerrno>

// An interrupted call is simply made again; close is the one exception, and
// a caller of it never retries.
template <typename Call>
auto Retried(Call call) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}
