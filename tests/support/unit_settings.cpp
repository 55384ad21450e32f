#include "support/unit_settings.hpp"

#include <algorithm>
#include <sstream>

#include "support/scratch_directory.hpp"

std::vector<UnitSetting> UnitSettingsIn(const std::string& text) {
  std::vector<UnitSetting> settings;
  std::istringstream lines(text);
  std::string section;
  for (std::string line, part; std::getline(lines, part);) {
    line += part;
    if (!line.empty() && line.back() == '\\') {
      line.back() = ' ';
      continue;
    }
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#' || line[start] == ';') {
      line.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (line[start] == '[') {
      section = line.substr(start + 1, line.find(']') - start - 1);
    } else if (equals != std::string::npos) {
      const size_t keyEnd = line.find_last_not_of(" \t", equals - 1) + 1;
      const size_t valueStart = std::min(line.find_first_not_of(" \t", equals + 1), line.size());
      settings.push_back({section, line.substr(start, keyEnd - start), line.substr(valueStart)});
    }
    line.clear();
  }
  return settings;
}

std::vector<UnitSetting> UnitSettings(const std::string& unit) {
  return UnitSettingsIn(ReadWholeFile(KELVOR_SOURCE_DIR "/packaging/systemd/" + unit));
}

std::vector<std::string> Values(const std::vector<UnitSetting>& settings, const std::string& section,
                                const std::string& key) {
  std::vector<std::string> values;
  for (const UnitSetting& setting : settings) {
    if (setting.Section != section || setting.Key != key) continue;
    if (setting.Value.empty()) values.clear();
    else values.push_back(setting.Value);
  }
  return values;
}

std::optional<std::string> Last(const std::vector<UnitSetting>& settings, const std::string& section,
                                const std::string& key) {
  std::vector<std::string> values = Values(settings, section, key);
  if (values.empty()) return std::nullopt;
  return values.back();
}
