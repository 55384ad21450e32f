// The test side's table of what a failure at each call of the host's file
// table costs (support/fault_costs.hpp), held against the table itself.
#include "support/fault_costs.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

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

}  // namespace
