#pragma once

#include <string>
#include <string_view>

// Bytes that a shell, a terminal or a log reader could act on never leave
// the program as they are: only letters, digits and a few marks show as
// themselves, any other byte as \xNN. A game's text and a path on the
// night's way are shown alike.
bool ShownAsItself(char c);

// `c` as shown, into `shown`; answers how many characters it took (1 or 4).
int ShowByte(char c, char (&shown)[4]);

// Every byte of `bytes` as shown, those of `asThemselves` too as themselves.
std::string Shown(std::string_view bytes, std::string_view asThemselves = {});
