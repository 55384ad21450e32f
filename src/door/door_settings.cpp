#include "door/door_settings.hpp"

DoorSettingsRecord DoorSettings;
bool CarrierLost = false;
std::uint16_t DoorFile = NoDoorFile;
