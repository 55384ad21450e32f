// The scratch directories of support/scratch_directory.hpp on Windows.
#include "support/scratch_directory.hpp"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

std::string TemporaryBase() {
  wchar_t path[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, path);
  // The generic form has forward slashes, which the check for a trailing "/" in the constructor
  // relies on.
  return std::filesystem::path(std::wstring(path, length)).generic_string();
}

}  // namespace

ScratchDirectory::ScratchDirectory() : ScratchDirectory(TemporaryBase()) {}

ScratchDirectory::ScratchDirectory(const std::string& base) {
  static unsigned serial = 0;
  // create_directory is false for a name already there, so the next serial is tried: "C:/Temp/" in
  // process 42 gives C:/Temp/kelvor-test-42-1, then -2. After 100 failures path_ stays empty and
  // the destructor removes nothing.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string candidate = base + (base.ends_with("/") ? "" : "/") + "kelvor-test-" +
                            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
  }
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  // Files a test made read-only must still go.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
    SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(path_, error);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(PathOf(name), bytes);
}

std::string ScratchDirectory::Read(const std::string& name) const { return ReadWholeFile(PathOf(name)); }

std::vector<std::string> ScratchDirectory::NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be opened gives an empty list, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no promised order; sorting lets tests compare against fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const std::string& path) {
  // Binary, so that "\r\n" comes back unchanged. A file that cannot be opened reads as an empty
  // string.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Changes what later GetStdHandle calls return; the C run-time's already opened stdout keeps its
// own handle.
void SendStandardOutputToStandardError() { SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE)); }
