#pragma once

#include <cstdint>

// The resident serial driver on interrupt 14h. Ports count from 0 (COM1).
// Its answers are not looked at, apart from the carrier bit.
void FossilSendChar(std::uint16_t port, std::uint8_t c);
bool FossilCarrier(std::uint16_t port);
// Returns when everything queued for the port has been sent.
void FossilFlushOutput(std::uint16_t port);
void FossilDeinit(std::uint16_t port);
