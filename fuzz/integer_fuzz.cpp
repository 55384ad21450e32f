// Integer tokens: any bytes as the text. A conversion names a position
// inside the text (or just after it); a success reads back through IntText;
// LeadingNumber agrees with a whole conversion.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendar/number_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  IntegerConversion number = TextToInteger(text);
  if (number.ErrorPosition > text.size() + 1) std::abort();
  if (number.ErrorPosition != 0) {
    if (number.Value != 0) std::abort();
    (void)LeadingNumber(text);
    return 0;
  }
  if (LeadingNumber(text) != number.Value) std::abort();
  // Only hexadecimal reaches -2^31, which has no decimal form.
  if (number.Value != INT32_MIN) {
    IntegerConversion again = TextToInteger(IntText(number.Value).View());
    if (again.ErrorPosition != 0 || again.Value != number.Value) std::abort();
  }
  return 0;
}
