#pragma once

// For a death test whose parent reads what its child logged and showed
// through the door doubles (support/simulated_pc.hpp): the child is forked,
// not re-run, and the log and the screen snapshot are in pages it shares with
// the parent. POSIX alone, as fork is; the rest of the door tests need none.
void ForkDeathTestsSharingTheDoorRecords();
