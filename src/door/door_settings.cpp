#include "door/door_settings.hpp"

DoorSettingsRecord DoorSettings;
bool CarrierLost = false;
HostHandle DoorFile = NoHandle;
