#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/terminal.hpp"
#include "support/vterm_screen.hpp"

// A terminal for in-process tests, bound in place of standard error while it
// lives: a libvterm screen shows what the program writes and gives the
// cursor's position when asked, after a delay counted in simulated time,
// never the clock's. What the program writes is also kept in memory shared
// with forked children, so that a death test's parent can read it; the
// calls on the input side go to the shared EventLog ("terminal reply mode",
// "terminal normal mode", "terminal discard input").
class TerminalDouble final : public HostTerminal {
 public:
  static constexpr int Never = -1;

  explicit TerminalDouble(int columns = 80, int rows = 25);
  ~TerminalDouble() override;
  TerminalDouble(const TerminalDouble&) = delete;
  TerminalDouble& operator=(const TerminalDouble&) = delete;

  // The terminal's side, as a test sets it.
  TerminalTraits Traits;
  VtermScreen Screen;
  bool Foreground = true;
  bool Readable = true;     // its input can be read at all
  std::string TypedLines;   // whole lines typed ahead
  std::string TypedPartly;  // a line still being typed: line editing holds it back
  int ReplyDelay = 0;       // milliseconds from a cursor query to its reply; Never: none comes
  std::string TypedDuringReply;  // keys that arrive while the reply travels, ahead of it
  std::string TypedAfterReply;   // keys right behind it
  std::string EchoAfterNextWrite;  // the echo of a key typed just as a write ends

  // What the program wrote, in this process or a forked child.
  std::string Written() const;
  int Queries() const;
  // What the next reader of the terminal gets, late replies included.
  std::string Unread() const;

  TerminalTraits Open() override { return Traits; }
  OutputEnd Write(std::string_view bytes) override;
  void WriteWithoutWaiting(std::string_view bytes) override { Write(bytes); }
  bool InForeground() override { return Foreground; }
  bool InputWaiting() override;
  bool EnterReplyMode() override;
  void LeaveReplyMode() override;
  int ReadByte(int& millisecondsLeft) override;
  void DiscardInput() override;

 private:
  struct Arrival {
    int At;  // simulated milliseconds
    std::string Bytes;
  };
  struct SharedOutput;

  void Show(std::string_view bytes);
  void Deliver();

  SharedOutput* output_;
  HostTerminal* previous_;
  bool replyMode_ = false;
  int now_ = 0;
  std::string arrived_;
  std::vector<Arrival> arrivals_;
};
