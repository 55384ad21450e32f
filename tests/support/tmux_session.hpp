#pragma once

#include <functional>
#include <string>
#include <vector>

// A command run to its end in a real terminal: a detached tmux session of a
// given size on a server of its own. The pane keeps what the command left.
class TmuxSession {
 public:
  // `whileRunning`, when given, is called once the command has started.
  TmuxSession(const std::string& command, const std::string& directory,
              const std::function<void(TmuxSession&)>& whileRunning = {}, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  int ExitStatus() const { return status_; }
  // Types keys into the pane, in tmux's key names ("C-c").
  void SendKeys(const std::string& keys) const;
  // The pane's rows as text, trailing blanks removed.
  std::vector<std::string> Rows() const;
  // The cursor, 1-based.
  int CursorColumn() const;
  int CursorRow() const;

 private:
  std::string Tmux(const std::string& arguments) const;

  std::string socket_;
  std::string scriptFile_;
  std::string statusFile_;
  int status_ = -1;
};
