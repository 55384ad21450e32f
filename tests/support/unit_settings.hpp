#pragma once

#include <optional>
#include <string>
#include <vector>

// A systemd unit file read as systemd reads it.
struct UnitSetting {
  std::string Section, Key, Value;
};

// The settings in a unit file's text, in order: comments and blank lines
// left out, a line ending in a backslash joined to the next.
std::vector<UnitSetting> UnitSettingsIn(const std::string& text);
// The settings of a unit the package ships, by its name in packaging/systemd.
std::vector<UnitSetting> UnitSettings(const std::string& unit);

// Every value of a key that takes a list, in order; an empty one clears the
// list, as in systemd.
std::vector<std::string> Values(const std::vector<UnitSetting>& settings, const std::string& section,
                                const std::string& key);
// A key's value where the last assignment wins.
std::optional<std::string> Last(const std::vector<UnitSetting>& settings, const std::string& section,
                                const std::string& key);
