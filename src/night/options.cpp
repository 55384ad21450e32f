#include "night/options.hpp"

#include <charconv>

namespace {

bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// A whole number of seconds above 0, as a sysop writes it: digits alone.
bool ReadSeconds(std::string_view text, int& seconds) {
  if (text.empty() || text[0] == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  return error == std::errc() && end == text.data() + text.size();
}

NightRequest Refused(NightRequest::Kind kind, std::string_view offending = {}) {
  NightRequest request;
  request.What = kind;
  request.Offending = offending;
  return request;
}

}  // namespace

NightRequest ReadNightRequest(const std::vector<std::string_view>& arguments) {
  NightRequest request;
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (optionsEnded || !IsOption(argument)) {
      operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      return Refused(NightRequest::Kind::Help);
    } else if (argument == "--version") {
      return Refused(NightRequest::Kind::Version);
    } else if (argument == "--check") {
      request.DryRun = true;
    } else if (argument == "--timeout" || argument.starts_with("--timeout=")) {
      std::string_view seconds;
      if (argument != "--timeout") {
        seconds = argument.substr(10);
      } else if (i + 1 < arguments.size()) {
        seconds = arguments[++i];
      } else {
        return Refused(NightRequest::Kind::Usage);
      }
      if (!ReadSeconds(seconds, request.TimeoutSeconds)) return Refused(NightRequest::Kind::BadTimeout, seconds);
    } else {
      return Refused(NightRequest::Kind::UnknownOption, argument);
    }
  }
  if (operands.empty() || operands.size() > 2) return Refused(NightRequest::Kind::Usage);
  request.Games = operands[0];
  if (operands.size() == 2) request.Log = operands[1];
  return request;
}
