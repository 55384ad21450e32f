/*
 * Drives a tmux server through shell commands, one per call of Tmux. The constructor writes a
 * script that runs the command, starts it in a detached session and blocks until the script
 * signals the end, so a finished object already has its exit status. Rows and cursor can be read
 * afterwards, until the destructor stops the server and removes both files.
 */
#include "support/tmux_session.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

int serial = 0;

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& directory,
                         const std::function<void(TmuxSession&)>& whileRunning, int columns, int rows) {
  socket_ = "kelvor-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  statusFile_ = directory + "/.tmux-status-" + socket_;
  // The command signals its end instead of printing, so the pane and its
  // cursor stay as the command left them.
  scriptFile_ = directory + "/.tmux-script-" + socket_;
  // The status is written before the signal, so it can be read as soon as the wait ends. The sleep
  // keeps the shell, and with it the pane, alive for later captures.
  WriteWholeFile(scriptFile_, command + "\necho $? > '" + statusFile_ + "'\ntmux -L " + socket_ +
                                  " wait-for -S done\nsleep 60\n");
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c '" +
       directory + "' 'sh " + scriptFile_ + "'");
  if (whileRunning) whileRunning(*this);
  Tmux("wait-for done");
  status_ = std::stoi(ReadWholeFile(statusFile_));
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  std::filesystem::remove(statusFile_);
  std::filesystem::remove(scriptFile_);
}

std::vector<std::string> TmuxSession::Rows() const {
  std::string pane = Tmux("capture-pane -p");
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = pane.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string row = pane.substr(start, end - start);
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

void TmuxSession::SendKeys(const std::string& keys) const { Tmux("send-keys " + keys); }

int TmuxSession::CursorColumn() const { return std::stoi(Tmux("display-message -p '#{cursor_x}'")) + 1; }

int TmuxSession::CursorRow() const { return std::stoi(Tmux("display-message -p '#{cursor_y}'")) + 1; }

std::string TmuxSession::Tmux(const std::string& arguments) const {
  ProgramRun run = RunProgram({"sh", "-c", "TERM=xterm-256color tmux -L " + socket_ + " " + arguments});
  // kill-server is exempt because the destructor calls it, and an exception leaving a destructor
  // ends the process.
  if (run.Status != 0 && arguments != "kill-server") throw std::runtime_error("tmux " + arguments + ": " + run.Err);
  return run.Out;
}
