#include "driver/command_line.hpp"

namespace {

bool IsArgumentByte(char c) { return static_cast<unsigned char>(c) > 32; }

bool IsOption(std::string_view argument) {
  bool marked = argument[0] == '-' || argument[0] == '/';
  return marked && (argument.size() == 1 || argument[1] < '0' || argument[1] > '9');
}

bool IsHelp(std::string_view option) {
  return option == "-h" || option == "--help" || option == "-?" || option == "/?";
}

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

Request RequestOf(const std::optional<ShortString>& argument) {
  if (!argument) return Request::Syntax;
  std::string_view text = argument->View();
  if (!IsOption(text)) return Request::Games;
  if (IsHelp(text)) return Request::Syntax;
  return text == "--version" ? Request::Version : Request::UnknownOption;
}
