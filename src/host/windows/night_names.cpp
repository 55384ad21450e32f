#include "host/windows/night_names.hpp"

#include <windows.h>

std::wstring WidePath(std::string_view path) {
  if (path.empty()) return {};
  int size = static_cast<int>(path.size());
  int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
  return wide;
}

bool NarrowPath(std::wstring_view path, std::string& narrow) {
  narrow.clear();
  if (path.empty()) return true;
  int size = static_cast<int>(path.size());
  BOOL lossy = FALSE;
  int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return false;
  narrow.resize(static_cast<size_t>(length));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), size, narrow.data(), length, nullptr, nullptr);
  return true;
}

std::string NarrowOr(std::wstring_view path, std::string_view otherwise) {
  std::string narrow;
  return NarrowPath(path, narrow) ? narrow : std::string(otherwise);
}
