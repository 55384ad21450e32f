#include "driver/command_line.hpp"

#include "host/process.hpp"

namespace {

bool IsArgumentByte(char c) { return static_cast<unsigned char>(c) > 32; }

bool IsOption(std::string_view argument) {
  bool marked = argument[0] == '-' || argument[0] == '/';
  return marked && (argument.size() == 1 || argument[1] < '0' || argument[1] > '9');
}

bool IsHelp(std::string_view option) {
  return option == "-h" || option == "--help" || option == "-?" || option == "/?";
}

constexpr std::string_view CheckLines[] = {
    "       KELVOR --check game",
    " Tells what that would do to each game, and changes nothing.",
};

void WriteAnswer(std::string_view line) {
  WriteStandardOutput(line);
  WriteStandardOutput("\r\n");
}

// The run of bytes numbered `wanted` from 0, runs counted across the arguments.
std::optional<ShortString> Argument(int wanted, int count, const char* const* arguments) {
  int seen = 0;
  for (int i = 1; i < count; ++i) {
    for (const char* at = arguments[i]; *at != '\0';) {
      if (!IsArgumentByte(*at)) {
        ++at;
        continue;
      }
      ShortString argument;
      while (IsArgumentByte(*at)) argument.Append(*at++);
      if (seen++ == wanted) return argument;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<ShortString> FirstArgument(int count, const char* const* arguments) {
  return Argument(0, count, arguments);
}

std::optional<ShortString> SecondArgument(int count, const char* const* arguments) {
  return Argument(1, count, arguments);
}

Request RequestOf(const std::optional<ShortString>& argument) {
  if (!argument) return Request::Syntax;
  std::string_view text = argument->View();
  if (!IsOption(text)) return Request::Games;
  if (IsHelp(text)) return Request::Help;
  if (text == "--check") return Request::Check;
  return text == "--version" ? Request::Version : Request::UnknownOption;
}

void AnswerHelp() {
  WriteAnswer(Banner);
  for (std::string_view line : SyntaxLines) WriteAnswer(line);
  for (std::string_view line : CheckLines) WriteAnswer(line);
}

void AnswerVersion() { WriteAnswer(Banner); }
