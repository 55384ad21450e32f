#pragma once

#include <string>
#include <string_view>

// The night's paths are the program's (the system's code page, as its
// arguments came); Windows's are wide.

// `path` as Windows names it; empty where it has no such form.
std::wstring WidePath(std::string_view path);
// The other way; false where `path` has no exact form in the code page.
bool NarrowPath(std::wstring_view path, std::string& narrow);
// Narrowed, or where it cannot be, `otherwise`.
std::string NarrowOr(std::wstring_view path, std::string_view otherwise);
