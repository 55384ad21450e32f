#pragma once

// Puts back the console's modes that the run changed (its output's control
// sequences), as the process ends.
void RestoreConsoleModes();
