// The sysop's line of each cause, told whole: no line is bounded by the
// game's 255-byte strings, and game 255's name is the longest a line starts with.
#include "game/failure_words.hpp"

#include <gtest/gtest.h>

#include <string>

#include "door/console.hpp"
#include "door/plain_presenter.hpp"
#include "game/game_file.hpp"
#include "support/captured_bytes.hpp"

namespace {

TEST(FailureWords, EveryCausesLineForTheLastGameIsToldWhole) {
  for (int cause = 1; cause <= static_cast<int>(FileFailure::LargerThanAnyGame); ++cause) {
    const GameFailure failure = FailureWithCause(static_cast<FileFailure>(cause), LastGame);
    SCOPED_TRACE(cause);
    Captured log;
    PlainPresenter plain(log);
    ConsoleStartPresenting(plain, 80, 25, 1, 1);
    TellFailure(failure);
    const std::string ending = " (error " + std::to_string(failure.Number) + ")\r\n";
    EXPECT_TRUE(log.text.starts_with("WAR255.DAT: ")) << log.text;
    EXPECT_TRUE(log.text.ends_with(ending)) << log.text;
    EXPECT_EQ(log.text.find("\r\n"), log.text.size() - 2) << "one line: " << log.text;
  }
  ConsoleStartDetached(80, 25);
}

}  // namespace
