#pragma once

#include <cstdint>

// How the door reaches its caller. Kelvor is run by the sysop or the BBS's
// event scheduler, never with a caller on the line, so nothing changes
// these from their start values.
struct DoorSettingsRecord {
  bool LocalMode = true;        // no remote line: show locally only
  bool UseFossil = false;       // the line goes through the serial driver, else the UART
  std::int16_t ComPort = 1;     // counted from 1; the serial driver is given ComPort - 1
  bool NoCarrierWatch = false;  // never test the carrier
  bool MouseInUse = false;      // the shutdown resets and hides the mouse cursor
};

extern DoorSettingsRecord DoorSettings;

// Set by the carrier watch when the caller's carrier is gone; never cleared.
extern bool CarrierLost;

// The door's file of records, by its DOS handle: closed (NoDoorFile) unless
// someone opened it, and Kelvor never does.
constexpr std::uint16_t NoDoorFile = 0xFFFF;
extern std::uint16_t DoorFile;
