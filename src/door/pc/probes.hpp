#pragma once

#include <cstdint>

// Whether the program runs under the DESQview multitasker, asked once at
// start-up; the version is 0 when it is absent.
extern bool DesqviewPresent;
extern std::uint16_t DesqviewVersion;

bool DesqviewProbe();

// DOS's close of a file handle (AH = 3Eh); what it answers is not asked.
void DosCloseFile(std::uint16_t handle);

// The mouse driver is called without asking whether one is installed:
// callers call these only when the door settings say a mouse is in use.
void MouseHideCursor();
// Horizontal 0 to 639, vertical 0 to 199.
void MouseResetRanges();
