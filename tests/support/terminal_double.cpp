/*
 * Plays both directions of a terminal on a simulated clock. Write puts output on the screen and
 * into the shared buffer, and a cursor query in it queues a reply as a future arrival. Only
 * ReadByte moves the clock, when it has to wait; Deliver turns arrivals that have come due into
 * readable input. So a delayed reply arrives only if the program waits long enough for it, and no
 * test really sleeps.
 */
#include "support/terminal_double.hpp"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/simulated_pc.hpp"

namespace {

constexpr std::string_view CursorQuery = "\x1b[6n";

}  // namespace

struct TerminalDouble::SharedOutput {
  std::size_t Length;
  char Bytes[1 << 16];
};

TerminalDouble::TerminalDouble(int columns, int rows)
    : Traits{.IsTerminal = true, .DrawsSequences = true, .UseColour = true, .Columns = columns, .Rows = rows},
      Screen(columns, rows) {
  void* pages = mmap(nullptr, sizeof(SharedOutput), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) std::abort();
  output_ = static_cast<SharedOutput*>(pages);
  output_->Length = 0;
  previous_ = BindTerminal(this);
}

TerminalDouble::~TerminalDouble() {
  BindTerminal(previous_);
  munmap(output_, sizeof(SharedOutput));
}

std::string TerminalDouble::Written() const { return {output_->Bytes, output_->Length}; }

int TerminalDouble::Queries() const {
  const std::string written = Written();
  int count = 0;
  for (size_t at = written.find(CursorQuery); at != std::string::npos; at = written.find(CursorQuery, at + 1))
    ++count;
  return count;
}

std::string TerminalDouble::Unread() const {
  std::string unread = TypedLines + TypedPartly + arrived_;
  for (const Arrival& arrival : arrivals_) unread += arrival.Bytes;
  return unread;
}

OutputEnd TerminalDouble::Write(std::string_view bytes) {
  Show(bytes);
  if (bytes.find(CursorQuery) != std::string_view::npos && ReplyDelay != Never) {
    char reply[32];
    // The position is the one after the whole write, as Show has already run, but before the echo
    // below. With a ReplyDelay of 100 the keys typed meanwhile arrive at 50 and the reply at 100,
    // counted from now.
    std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", Screen.CursorRow(), Screen.CursorColumn());
    arrivals_.push_back({now_ + ReplyDelay / 2, TypedDuringReply});
    arrivals_.push_back({now_ + ReplyDelay, reply + TypedAfterReply});
  }
  Show(EchoAfterNextWrite);
  EchoAfterNextWrite.clear();
  return OutputEnd::Done;
}

void TerminalDouble::Show(std::string_view bytes) {
  Screen.Write(bytes);
  // Output beyond 64 KiB still reaches the screen but is not kept.
  const std::size_t room = sizeof output_->Bytes - output_->Length;
  const std::size_t kept = bytes.size() < room ? bytes.size() : room;
  std::memcpy(output_->Bytes + output_->Length, bytes.data(), kept);
  output_->Length += kept;
}

void TerminalDouble::Deliver() {
  while (!arrivals_.empty() && arrivals_.front().At <= now_) {
    arrived_ += arrivals_.front().Bytes;
    arrivals_.erase(arrivals_.begin());
  }
}

bool TerminalDouble::InputWaiting() {
  Deliver();
  return !TypedLines.empty() || !arrived_.empty() || (replyMode_ && !TypedPartly.empty());
}

bool TerminalDouble::EnterReplyMode() {
  if (!Readable) return false;
  EventLog::Shared().Add("terminal reply mode");
  replyMode_ = true;
  return true;
}

void TerminalDouble::LeaveReplyMode() {
  EventLog::Shared().Add("terminal normal mode");
  replyMode_ = false;
}

// Input comes in the order it was typed or sent: lines typed ahead, the
// line being typed, then what arrived since.
int TerminalDouble::ReadByte(int& millisecondsLeft) {
  Deliver();
  std::string* sources[] = {&TypedLines, &TypedPartly, &arrived_};
  for (;;) {
    for (std::string* source : sources) {
      if (source->empty()) continue;
      const unsigned char byte = static_cast<unsigned char>(source->front());
      source->erase(0, 1);
      return byte;
    }
    // Jumps straight to the next arrival if it falls within the time left: with 200 left and an
    // arrival 50 ahead, the clock moves 50 and 150 remain. Otherwise the rest of the time passes
    // and the call gives -1.
    if (arrivals_.empty() || arrivals_.front().At > now_ + millisecondsLeft) break;
    millisecondsLeft -= arrivals_.front().At - now_;
    now_ = arrivals_.front().At;
    Deliver();
  }
  now_ += millisecondsLeft > 0 ? millisecondsLeft : 0;
  millisecondsLeft = 0;
  return -1;
}

void TerminalDouble::DiscardInput() {
  EventLog::Shared().Add("terminal discard input");
  TypedLines.clear();
  TypedPartly.clear();
  // Arrivals still on their way are kept, so a late reply can come in after the discard.
  arrived_.clear();
}
