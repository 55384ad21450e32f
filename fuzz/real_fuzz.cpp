// Real tokens: any bytes as a token. A token that converts gives a file real
// whose written form converts back to the very same real.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "calendar/real_text.hpp"
#include "program_end.hpp"

namespace {

// No token ends the program: too large a value fails, and only it.
std::optional<FileReal> Converted(std::string_view token) {
  TokenReal real = TokenToReal(token);
  if (real.Failed && real.Failed.Number != 205) std::abort();
  return real.Value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::optional<FileReal> value = Converted({reinterpret_cast<const char*>(data), size});
  if (!value) return 0;
  ShortString text = RealText(*value);
  std::string_view form = text.View();
  if (form.size() != 23) std::abort();
  // The channel skips the blank that stands for a plus sign.
  if (form[0] == ' ') form.remove_prefix(1);
  std::optional<FileReal> again = Converted(form);
  if (!again || !(*again == *value)) std::abort();
  return 0;
}
