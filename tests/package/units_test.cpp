// The shipped systemd units read as systemd reads them, for what they promise
// that no booted system is needed to see: the timer makes up no missed
// night, the service outlasts the night's own limit, and the fence and the
// account are as the unit's comments say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "night/options.hpp"
#include "support/unit_settings.hpp"

namespace {

bool IsTrue(const std::string& value) {
  return value == "1" || value == "yes" || value == "y" || value == "true" || value == "t" || value == "on";
}

// A time span as systemd.time(7) writes it ("15min", "900", "1h 30s") in
// whole seconds; nullopt where it is none.
std::optional<long long> SpanSeconds(const std::string& span) {
  if (span == "infinity") return 1LL << 40;
  struct Unit {
    const char* Name;
    long long Seconds;
  };
  static const Unit units[] = {{"", 1},         {"s", 1},       {"sec", 1},      {"second", 1},   {"seconds", 1},
                               {"m", 60},       {"min", 60},    {"minute", 60},  {"minutes", 60}, {"h", 3600},
                               {"hr", 3600},    {"hour", 3600}, {"hours", 3600}, {"d", 86400},    {"day", 86400},
                               {"days", 86400}, {"ms", 0},      {"msec", 0},     {"us", 0},       {"usec", 0}};
  long long total = 0;
  size_t at = 0;
  while (at < span.size()) {
    if (span[at] == ' ') {
      ++at;
      continue;
    }
    const size_t digits = span.find_first_not_of("0123456789", at);
    if (digits == at) return std::nullopt;
    const long long number = std::stoll(span.substr(at, digits - at));
    const size_t nameEnd = std::min(span.find_first_of("0123456789 ", digits), span.size());
    const std::string name = digits == std::string::npos ? "" : span.substr(digits, nameEnd - digits);
    const Unit* unit =
        std::find_if(std::begin(units), std::end(units), [&](const Unit& u) { return name == u.Name; });
    if (unit == std::end(units)) return std::nullopt;
    total += number * unit->Seconds;
    at = digits == std::string::npos ? span.size() : nameEnd;
  }
  return total;
}

TEST(Units, TheTimerMakesUpNoMissedNight) {
  // A run after midnight would refuse every game played the evening before.
  const std::vector<UnitSetting> timer = UnitSettings("kelvor-nightly@.timer");
  const std::optional<std::string> persistent = Last(timer, "Timer", "Persistent");
  EXPECT_FALSE(persistent && IsTrue(*persistent)) << "Persistent=" << *persistent;
  EXPECT_EQ(Last(timer, "Timer", "OnCalendar"), "*-*-* 23:45:00");
}

TEST(Units, TheServiceOutlastsTheNightsOwnLimit) {
  // Past its limit the night ends kelvor (5 s of grace before the kill),
  // then writes its log and its line, which systemd must not cut short.
  const long long outlasting = NightRequest().TimeoutSeconds + 60;
  const std::vector<UnitSetting> service = UnitSettings("kelvor-nightly@.service");
  std::optional<std::string> timeout;
  for (const UnitSetting& setting : service)
    if (setting.Section == "Service" && (setting.Key == "TimeoutStartSec" || setting.Key == "TimeoutSec"))
      timeout = setting.Value;
  ASSERT_TRUE(timeout.has_value()) << "no TimeoutStartSec=";
  const std::optional<long long> seconds = SpanSeconds(*timeout);
  ASSERT_TRUE(seconds.has_value()) << "TimeoutStartSec=" << *timeout;
  EXPECT_GE(*seconds, outlasting) << "TimeoutStartSec=" << *timeout;
}

// The fence: the night writes the game directory alone, sees no home, has
// no network, gains nothing by exec, and holds only the capabilities its
// drop of root and its saves need.
TEST(Units, TheServiceIsFenced) {
  const std::vector<UnitSetting> service = UnitSettings("kelvor-nightly@.service");
  struct Promise {
    const char* Key;
    const char* Value;
  };
  const Promise promises[] = {
      {"ProtectSystem", "strict"},
      {"ProtectHome", "yes"},
      {"NoNewPrivileges", "yes"},
      {"PrivateNetwork", "yes"},
      {"PrivateTmp", "yes"},
      {"PrivateDevices", "yes"},
      {"RestrictAddressFamilies", "AF_UNIX"},
  };
  for (const Promise& promise : promises)
    EXPECT_EQ(Last(service, "Service", promise.Key), std::optional<std::string>(promise.Value)) << promise.Key;
  EXPECT_EQ(Values(service, "Service", "ReadWritePaths"), std::vector<std::string>{"-%f"});
  for (const char* widening : {"BindPaths", "AmbientCapabilities"})
    EXPECT_EQ(Values(service, "Service", widening), std::vector<std::string>{}) << widening;

  const std::set<std::string> allowed = {"CAP_SETUID", "CAP_SETGID",       "CAP_CHOWN",           "CAP_FOWNER",
                                         "CAP_FSETID", "CAP_DAC_OVERRIDE", "CAP_DAC_READ_SEARCH", "CAP_KILL"};
  const std::vector<std::string> bounding = Values(service, "Service", "CapabilityBoundingSet");
  ASSERT_FALSE(bounding.empty()) << "no CapabilityBoundingSet=: every capability";
  std::set<std::string> kept;
  for (const std::string& line : bounding) {
    EXPECT_NE(line[0], '~') << "CapabilityBoundingSet=" << line << " keeps all but some";
    std::istringstream names(line);
    for (std::string name; names >> name;) kept.insert(name);
  }
  EXPECT_EQ(kept, allowed);
}

// Whatever User= a drop-in sets, the night runs as that account: a command
// prefixed "+" or "!" runs with full privileges, or as root, regardless.
TEST(Units, TheServicesCommandsRunUnderTheUnitsAccountAndFence) {
  const std::vector<UnitSetting> service = UnitSettings("kelvor-nightly@.service");
  int commands = 0;
  for (const UnitSetting& setting : service) {
    if (setting.Section != "Service" || !setting.Key.starts_with("Exec")) continue;
    ++commands;
    const std::string prefixes = setting.Value.substr(0, setting.Value.find_first_not_of("@-:+!"));
    EXPECT_EQ(prefixes.find_first_of("+!"), std::string::npos) << setting.Key << "=" << setting.Value;
  }
  EXPECT_GE(commands, 1);
}

}  // namespace
