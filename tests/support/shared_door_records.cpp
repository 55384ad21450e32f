#include "support/shared_door_records.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>

#include "support/simulated_pc.hpp"

void ForkDeathTestsSharingTheDoorRecords() {
  GTEST_FLAG_SET(death_test_style, "fast");
  // The pages, once mapped, stay for the rest of the process.
  static bool shared = false;
  if (shared) return;
  void* pages = mmap(nullptr, EventLog::StorageBytes(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) std::abort();
  EventLog::MoveStorageTo(pages);
  shared = true;
}
