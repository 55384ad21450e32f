#include "game/game_failure.hpp"

#include "runtime/runtime.hpp"

GameFailure HostFailure(FileFailure cause, std::source_location where) {
  if (cause == FileFailure::None) return {};
  GameFailure failure = FailureOf(static_cast<std::uint8_t>(NumberOf(cause)), where);
  failure.Cause = cause;
  return failure;
}

GameFailure FailureWithCause(FileFailure cause, int game, std::source_location where) {
  GameFailure failure = HostFailure(cause, where);
  failure.Game = game;
  return failure;
}
