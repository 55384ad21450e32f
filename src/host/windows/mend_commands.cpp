#include "host/mend_commands.hpp"

// PowerShell comes with every Windows. The OEM code page gives every byte a
// character of its own and back, where the ANSI one leaves five without.
std::string_view LineEndsMend() {
  return "powershell \"(Get-Content -Encoding Oem GAME) | Set-Content -Encoding Oem GAME\"";
}

// What keeps an account out of a folder is its access list, which icacls
// mends, not a permission its owner lacks: the general words stand.
std::string_view OwnDirectoryMend(bool) { return {}; }
