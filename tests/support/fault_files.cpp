#include "support/fault_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

FileFault fault;
std::vector<std::string> calls;
std::vector<std::string> callNames;
std::vector<const CallCost*> callCosts;

bool ThisCallIsPlanned() { return static_cast<int>(calls.size()) == fault.FailAt; }

}  // namespace

FaultInjectingFiles::FaultInjectingFiles(FileFault planned) {
  fault = planned;
  calls.clear();
  callNames.clear();
  callCosts.clear();
  InjectFaults();
}

FaultInjectingFiles::~FaultInjectingFiles() { StopInjectingFaults(); }

const std::vector<std::string>& FaultInjectingFiles::Calls() const { return calls; }

const std::vector<std::string>& FaultInjectingFiles::Names() const { return callNames; }

const std::vector<const CallCost*>& FaultInjectingFiles::Costs() const { return callCosts; }

const CallCost* CostOf(const CallFacts& call) {
  std::span<const CallCost> costs = CallCosts();
  auto row = std::find_if(costs.begin(), costs.end(), [&](const CallCost& c) { return c.Facts == &call; });
  return row == costs.end() ? nullptr : &*row;
}

OsError FaultBefore(const CallFacts& call, std::string name) {
  calls.emplace_back(call.Name);
  callNames.push_back(std::move(name));
  const CallCost* cost = CostOf(call);
  if (cost == nullptr) ADD_FAILURE() << "the call " << call.Name << " has no row in the table of fault costs";
  callCosts.push_back(cost);
  bool fails = ThisCallIsPlanned() && !fault.ShortWrite && cost != nullptr && cost->Cost != FaultCost::CleansUp;
  return fails ? fault.Error : 0;
}

bool CutsThisWriteShort() { return fault.ShortWrite && ThisCallIsPlanned(); }

bool FailureIsHarmless(FaultCost cost, OsError error) {
  switch (cost) {
    case FaultCost::Reported:
      return false;
    case FaultCost::RefusalAskedAgain:
      return IsRefusal(error);
    case FaultCost::NoneIfNotPermitted:
      return error == NotPermitted;
    case FaultCost::WaitedIfHeld:
      return error == LockHeld;
    case FaultCost::None:
    case FaultCost::CleansUp:
      return true;
  }
  return false;
}
