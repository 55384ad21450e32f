#include "host/identity.hpp"

// The process token decides every access, and the lookup refuses every
// reparse point: no game can lend the run rights its placer lacks.
FileFailure GiveUpRootForGameDirectory() { return FileFailure::None; }

FileFailure ActAsPlacerOf(std::string_view) { return FileFailure::None; }

FileFailure ActAsRunner() { return FileFailure::None; }
