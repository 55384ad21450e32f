#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "door/pc/interrupts.hpp"
#include "door/pc/port_bus.hpp"
#include "door/presenter.hpp"
#include "host/files.hpp"
#include "host/terminal.hpp"

// Doubles of the PC around the door layer, in plain memory on every host.
// Everything they see goes, as one line of text each and in order, into one
// log. A death test whose parent reads what its child did moves the log and
// the screen snapshot into pages shared with the child first
// (support/shared_door_records.hpp).
class EventLog {
 public:
  static EventLog& Shared();

  void Clear();
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::vector<std::string> Events() const;
  // Ran out of room: the events are incomplete and no test may trust them.
  bool Overflowed() const;

  // The log and the screen snapshot move, with what they hold, into memory
  // of StorageBytes() that the caller keeps for the rest of the process.
  static std::size_t StorageBytes();
  static void MoveStorageTo(void* memory);
};

// The screen as the last console operation left it, kept beside the log.
struct ScreenSnapshot {
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;
  char Text[Rows][Columns + 1];
  int CursorColumn;
  int CursorRow;

  std::string Row(int row) const { return Text[row - 1]; }
};
ScreenSnapshot& SharedScreen();

// A presenter that logs each byte handed to the console ("show 'A'", "show 0D")
// and snapshots the screen after every operation.
class ScreenWitness final : public Presenter {
 public:
  void CharacterWritten(ScreenCell written) override;
  void Tone() override {}
  void WindowScrolled(Screen&, const Window&) override {}
  void Show(Screen& screen, int cursorColumn, int cursorRow) override;
};

// Values a register gives at successive reads: each value of a run `count`
// times, and the last value for good once the runs are used up.
class ByteScript {
 public:
  ByteScript(std::initializer_list<std::pair<std::uint8_t, int>> runs) : runs_(runs) {}
  std::uint8_t Next();

 private:
  std::vector<std::pair<std::uint8_t, int>> runs_;
  std::size_t run_ = 0;
  int used_ = 0;
};

// The console's terminal while a door test runs, so that a start-up never
// asks the developer's own: it keeps what it is sent, answers no question,
// and logs the calls on its input side ("terminal reply mode", "terminal
// normal mode", "terminal discard input").
class SilentTerminal final : public HostTerminal {
 public:
  SilentTerminal() : previous_(BindTerminal(this)) {}
  ~SilentTerminal() override { BindTerminal(previous_); }
  SilentTerminal(const SilentTerminal&) = delete;
  SilentTerminal& operator=(const SilentTerminal&) = delete;

  const std::string& Written() const { return written_; }

  TerminalTraits Open() override { return {.IsTerminal = true, .DrawsSequences = true, .UseColour = true}; }
  OutputEnd Write(std::string_view bytes) override;
  void WriteWithoutWaiting(std::string_view bytes) override { Write(bytes); }
  bool InForeground() override { return true; }
  bool InputWaiting() override { return false; }
  bool EnterReplyMode() override;
  void LeaveReplyMode() override;
  int ReadByte(int& millisecondsLeft) override;
  void DiscardInput() override;

 private:
  HostTerminal* previous_;
  std::string written_;
};

// The serial driver, the multitasker check and the mouse driver. Every call
// is logged with the registers it was given: "int 14 AX=0300 BX=0000 CX=0000 DX=0000".
class ScriptedDrivers final : public Interrupts {
 public:
  void Call(std::uint8_t number, Registers& registers) override;

  ByteScript FossilStatus{{0x88, 1}};  // AL of each status request
  bool DesqviewInstalled = false;
  std::uint16_t DesqviewBx = 0x0000;  // BX after the check, present or not
};

// An 8250 UART at ComBase with an 8259 beside it. Reads log as "in 3FE = 80",
// writes as "out 3FC 0B"; also "cli", "sti" and "vector 0C = 1234:5678".
class SimulatedPc final : public PortBus {
 public:
  static constexpr std::uint16_t ComBase = 0x3F8;
  static constexpr std::uint8_t ComIrq = 4;

  std::uint8_t In(std::uint16_t port) override;
  void Out(std::uint16_t port, std::uint8_t value) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  void SetVector(std::uint8_t number, FarPointer vector) override;

  ByteScript ModemStatus{{0xB0, 1}};  // carrier, clear to send
  ByteScript LineStatus{{0x60, 1}};   // transmitter empty
  std::function<void()> AfterModemStatusRead;
  std::uint8_t Ier = 0x00;
  std::uint8_t Mcr = 0x03;
  std::uint8_t PicMask = 0xB8;
  FarPointer Vectors[256] = {};
  bool InterruptsEnabled = true;
  std::vector<std::uint8_t> Sent;
};

// What a door's open step would do: save the port's state into UartState,
// then take the port over (its own vector, the IRQ unmasked, interrupts on).
void OpenSimulatedUart(SimulatedPc& pc);

// No game files: the door's tests touch none.
class NoGameFiles final : public HostFiles {
 public:
  FileFailure OpenGameDirectory() override { return FileFailure::None; }
  FileFailure TakeGame(const char*, const HeldIds&, GameUse, HeldGame&) override { return FileFailure::NoSuchFile; }
  SavedGame ReplaceGame(HeldGame&, const std::uint8_t*, int) override {
    return {SaveOutcome::Refused, FileFailure::NoPermission};
  }
  void LetGo(HeldGame&) override {}
  void ListGameDirectory(EntryVisitor, void*) override {}
  FileFailure SyncDirectories() override { return FileFailure::None; }
};

// The door layer's globals at their start values, the doubles bound (a
// terminal among them), an 80 x 25 console shown through a ScreenWitness,
// the interpreter reset, and an empty log.
class DoorBench {
 public:
  DoorBench();
  ~DoorBench();
  DoorBench(const DoorBench&) = delete;
  DoorBench& operator=(const DoorBench&) = delete;

  ScriptedDrivers Drivers;
  SimulatedPc Pc;
  NoGameFiles DoorFiles;
  ScreenWitness Witness;
  SilentTerminal ConsoleTerminal;

 private:
  Interrupts* previousInterrupts_;
  PortBus* previousPorts_;
  HostFiles* previousFiles_;
};

// `text` repeated `count` times, for expected logs.
std::vector<std::string> Repeated(const std::string& text, int count);
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts);
