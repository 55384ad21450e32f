// The test side's table of what a failure at each call of the host's file
// table costs (support/fault_costs.hpp), held against the table itself.
#include "support/fault_costs.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

// The labels of the host's table that say each cost.
bool LabelSays(OnFailure label, FaultCost cost) {
  using enum OnFailure;
  const std::pair<OnFailure, FaultCost> agreeing[] = {
      {Reported, FaultCost::Reported},
      {RefusalAskedAgain, FaultCost::RefusalAskedAgain},
      {IgnoredIfNotPermitted, FaultCost::NoneIfNotPermitted},
      {WaitedIfHeld, FaultCost::WaitedIfHeld},
      {Ignored, FaultCost::None},
      {Closes, FaultCost::None},
      {CleansUp, FaultCost::CleansUp},
  };
  for (auto [l, c] : agreeing)
    if (l == label && c == cost) return true;
  return false;
}

// A call added to the host's table has no documented cost until it has a
// row; every row stands for an entry of its own, under the name the logs and
// the fault shim know it by.
TEST(FaultCosts, EveryCallOfTheFileTableHasARow) {
  EXPECT_EQ(CallCosts().size(), EntriesOfTheFileTable())
      << "a call of the file table with no documented cost: give it a row in support/fault_costs.cpp "
         "(POSIX) or support/windows/fault_costs.cpp, from what the documentation says its failure costs";
  std::set<const CallFacts*> entries;
  for (const CallCost& row : CallCosts()) {
    SCOPED_TRACE(row.Entry);
    EXPECT_TRUE(entries.insert(row.Facts).second) << "two rows for one entry";
    EXPECT_STREQ(row.Facts->Name, row.Call);
  }
}

// A label in the host's table that says another cost than the documented
// one is a mislabelled call.
TEST(FaultCosts, TheFileTableLabelsEachCallWithItsDocumentedCost) {
  for (const CallCost& row : CallCosts())
    EXPECT_TRUE(LabelSays(row.Facts->Failure, row.Cost)) << row.Entry << " is labelled otherwise than documented";
}

}  // namespace
