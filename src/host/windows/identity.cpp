#include "host/identity.hpp"

// The process token decides every access, and the lookup refuses every
// reparse point: no game can lend the run rights its placer lacks.
HeldIds IdsAsStarted() { return {}; }

RunAccounts::~RunAccounts() = default;

IdsTaken RunAccounts::GiveUpRootForGameDirectory() { return {FileFailure::None, held_}; }

IdsTaken RunAccounts::ActAsPlacerOf(std::string_view) { return {FileFailure::None, held_}; }

IdsTaken RunAccounts::ActAsRunner() { return {FileFailure::None, held_}; }
