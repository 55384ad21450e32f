#include "host/posix/output.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// The last bytes of a run go only where there is room: once the run ends,
// no break could end a wait any more.
TEST(WriteOutput, WithoutWaitingDropsWhatAFullPipeCannotTake) {
  EXPECT_EXIT(
      {
        alarm(10);  // a hang guard
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(2);
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(ends[1], block.data(), block.size()) > 0) {
        }
        fcntl(ends[1], F_SETFL, flags);  // blocking, as standard error is
        WriteOutputWithoutWaiting(ends[1], "\r\n");
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
