#pragma once

#include <filesystem>
#include <string>

// A path as the sysop writes it: with backslashes; and so for the wide calls.
inline std::string Native(const std::string& path) {
  return std::filesystem::path(path).make_preferred().string();
}
inline std::wstring Wide(const std::string& path) {
  return std::filesystem::path(path).make_preferred().wstring();
}
