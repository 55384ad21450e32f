#pragma once

// Prepares the platform and the door layer, in a fixed order, before the
// program's own work.
void StartUp();
