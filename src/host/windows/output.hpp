#pragma once

#include <windows.h>

#include <string_view>

#include "host/output.hpp"

// How the bytes reach the device: as they are, or (a console's text) as
// UTF-16 from the code page they are in.
enum class Encoding { Bytes, Utf8Text, Cp437Text };

// Writes `bytes` to `handle`, waiting for it for as long as no break is
// pending. A break ends the wait at once, whenever it comes: the write is
// left to finish on its own, and what comes after it is dropped.
OutputEnd WriteOutput(HANDLE handle, std::string_view bytes, Encoding encoding);

// Writes what goes at once and drops the rest: for the last bytes of a run
// that is ending, when a break could no longer end a wait.
void WriteOutputWithoutWaiting(HANDLE handle, std::string_view bytes, Encoding encoding);
