#pragma once

#include <cstddef>
#include <span>

#include "host/system_call.hpp"

// What a failure at one call of a host's file table costs a run, as the
// documentation promises it (docs/save.md, docs/reliability.md's "What a
// failure leaves", the README's error table): the host's table says nothing
// of it, so what a failure does is held to what the documents say, never to
// what the code says of itself.
enum class FaultCost {
  Reported,            // the run ends with the error's number, the game as it was
  RefusalAskedAgain,   // the rename over the game: a share's refusal is asked again once, with
                       // the game closed; any other failure is reported
  NoneIfNotPermitted,  // giving the new file the game's owner: where the process may not, the
                       // file stays its own; any other failure is reported
  WaitedIfHeld,        // a game's lock: another's hold is waited for (then "in use", 5); a lock
                       // the file system refuses stops the game with 5
  None,                // costs nothing, and the run does all its work
  CleansUp,            // a removal, made after a failure: never failed by the tests, it is how
                       // a failure cleans up
};

// One row for each entry of the host's table.
struct CallCost {
  const char* Entry;  // the table's member, "OpenAt"
  const char* Call;   // the name the logs and the fault shim know it by, "open"
  FaultCost Cost;
  const CallFacts* Facts;  // the entry's facts in the table in use
};

// The host's rows, in its table's order (support/fault_costs.cpp,
// support/windows/fault_costs.cpp).
std::span<const CallCost> CallCosts();
// How many entries the host's table has.
std::size_t EntriesOfTheFileTable();
