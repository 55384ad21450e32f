#include "runtime/shown_bytes.hpp"

bool ShownAsItself(char c) {
  bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return letterOrDigit || (c != '\0' && std::string_view(" .,:+-_/").find(c) != std::string_view::npos);
}

int ShowByte(char c, char (&shown)[4]) {
  constexpr char Hex[] = "0123456789ABCDEF";
  if (ShownAsItself(c)) {
    shown[0] = c;
    return 1;
  }
  auto byte = static_cast<unsigned char>(c);
  shown[0] = '\\';
  shown[1] = 'x';
  shown[2] = Hex[byte >> 4];
  shown[3] = Hex[byte & 15];
  return 4;
}

std::string Shown(std::string_view bytes, std::string_view asThemselves) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    if (asThemselves.find(c) != std::string_view::npos) {
      text += c;
      continue;
    }
    char shown[4];
    text.append(shown, static_cast<size_t>(ShowByte(c, shown)));
  }
  return text;
}
