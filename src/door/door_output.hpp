#pragma once

#include <cstdint>

#include "runtime/short_string.hpp"

// The one road to the remote caller: every character is checked against the
// carrier, shown on the local screen, and sent unless the door is local or
// the carrier is gone. Whole texts are dropped once the carrier is lost.
void DoorSendText(const ShortString& s);
// Adds CR LF, as far as the 255 bytes of a short text allow.
void DoorSendLine(const ShortString& s);
void DoorSendChar(std::uint8_t c);
// The remote line only; the caller decides about local mode.
void RemoteSendChar(std::uint8_t c);
void CarrierWatch();

// Tidies the mouse, reports a lost carrier locally, closes the door's record
// file, releases the serial port and parks the cursor; the run's end follows.
void DoorShutdown();
