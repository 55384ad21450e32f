#include "support/fault_files.hpp"

namespace {

FileFault fault;
std::vector<std::string> calls;
std::vector<std::string> callNames;
std::vector<CallFacts> callFacts;

bool ThisCallIsPlanned() { return static_cast<int>(calls.size()) == fault.FailAt; }

}  // namespace

FaultInjectingFiles::FaultInjectingFiles(FileFault planned) {
  fault = planned;
  calls.clear();
  callNames.clear();
  callFacts.clear();
  InjectFaults();
}

FaultInjectingFiles::~FaultInjectingFiles() { StopInjectingFaults(); }

const std::vector<std::string>& FaultInjectingFiles::Calls() const { return calls; }

const std::vector<std::string>& FaultInjectingFiles::Names() const { return callNames; }

const std::vector<CallFacts>& FaultInjectingFiles::Facts() const { return callFacts; }

OsError FaultBefore(const CallFacts& call, std::string name) {
  calls.emplace_back(call.Name);
  callNames.push_back(std::move(name));
  callFacts.push_back(call);
  bool fails = ThisCallIsPlanned() && !fault.ShortWrite && call.Failure != OnFailure::CleansUp;
  return fails ? fault.Error : 0;
}

bool CutsThisWriteShort() { return fault.ShortWrite && ThisCallIsPlanned(); }

bool FailureIsHarmless(const CallFacts& call, OsError error) {
  switch (call.Failure) {
    case OnFailure::Reported:
      return false;
    case OnFailure::RefusalAskedAgain:
      return IsRefusal(error);
    case OnFailure::IgnoredIfNotPermitted:
      return error == NotPermitted;
    case OnFailure::WaitedIfHeld:
      return error == LockHeld;
    case OnFailure::Ignored:
    case OnFailure::Closes:
    case OnFailure::CleansUp:
      return true;
  }
  return false;
}
