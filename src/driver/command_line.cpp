#include "driver/command_line.hpp"

namespace {

bool IsArgumentByte(char c) { return static_cast<unsigned char>(c) > 32; }

}  // namespace

std::optional<ShortString> FirstArgument(int count, const char* const* arguments) {
  for (int i = 1; i < count; ++i) {
    const char* at = arguments[i];
    while (*at != '\0' && !IsArgumentByte(*at)) ++at;
    if (*at == '\0') continue;
    ShortString argument;
    while (IsArgumentByte(*at)) argument.Append(*at++);
    return argument;
  }
  return std::nullopt;
}
