#pragma once

#include <cstdint>
#include <string_view>

// The glyph the PC's character set draws for a screen byte, as UTF-8. Every
// byte has a visible glyph, so no control byte ever reaches a terminal raw.
std::string_view CodePageGlyph(std::uint8_t byte);
