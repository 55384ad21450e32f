#pragma once

#include <cstdint>
#include <type_traits>

// What a failed call leaves of the handle it was given: a close's is gone
// whatever it answers, so a test that fails it still makes the call. What
// any other failure costs the run is the save's own policy, and the fault
// tests hold it to the documented costs (tests/support/fault_costs.hpp).
enum class OnFailure : std::uint8_t { Fails, StillCloses };

// An entry's own facts: the name the logs (and the preloaded shim) know it
// by, and what a failure leaves.
struct CallFacts {
  const char* Name;
  OnFailure Failure = OnFailure::Fails;
};

// One entry of a host's table of system calls. `Host` gives the type of a
// name (`Name`, `NoName`), how a call answers a failure (`Failed`), and the
// hook (`Before`): when set, it is called before each call with the entry's
// facts and the name the call was given, and answers 0 to let the call go
// on, or the error to fail it with. A test overrides one call by its
// `Function` (which is also the way to the call past the hook), or hooks
// all of them.
template <class Host, class Signature>
struct SystemCall;

template <class Host, class Result, class... Parameters>
struct SystemCall<Host, Result(Parameters...)> {
  CallFacts Facts;
  Result (*Function)(Parameters...);

  Result operator()(Parameters... arguments) const {
    if (Host::Before == nullptr) return Function(arguments...);
    auto error = Host::Before(Facts, NameAmong(arguments...));
    if (error == 0) return Function(arguments...);
    if (Facts.Failure == OnFailure::StillCloses) Function(arguments...);
    return Host::template Failed<Result>(error);
  }

 private:
  using Name = typename Host::Name;

  // The last name among the arguments: an entry's, or a rename's new one.
  static Name NameAmong(Parameters... arguments) {
    Name name = Host::NoName;
    ((name = NameOr(arguments, name)), ...);
    return name;
  }

  template <class Argument>
  static Name NameOr(Argument argument, Name otherwise) {
    if constexpr (std::is_same_v<Argument, Name>) return argument;
    else return otherwise;
  }
};
