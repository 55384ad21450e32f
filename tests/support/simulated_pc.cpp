#include "support/simulated_pc.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door/ansi.hpp"
#include "door/console.hpp"
#include "door/door_settings.hpp"
#include "door/pc/uart.hpp"

namespace {

constexpr int LogCapacity = 1 << 17;
constexpr int EventWidth = 48;

// Flat, so that it can be copied byte for byte into pages shared with a child.
struct Records {
  int Count;
  bool Overflowed;
  char Events[LogCapacity][EventWidth];
  ScreenSnapshot Screen;
};

Records ownRecords;
Records* records = &ownRecords;

Records& Region() { return *records; }

}  // namespace

EventLog& EventLog::Shared() {
  static EventLog log;
  return log;
}

std::size_t EventLog::StorageBytes() { return sizeof(Records); }

void EventLog::MoveStorageTo(void* memory) {
  records = static_cast<Records*>(std::memcpy(memory, records, sizeof(Records)));
}

void EventLog::Clear() {
  Region().Count = 0;
  Region().Overflowed = false;
}

void EventLog::Add(const char* format, ...) {
  Records& region = Region();
  if (region.Count == LogCapacity) {
    region.Overflowed = true;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(region.Events[region.Count++], EventWidth, format, arguments);
  va_end(arguments);
}

std::vector<std::string> EventLog::Events() const {
  const Records& region = Region();
  return {region.Events, region.Events + region.Count};
}

bool EventLog::Overflowed() const { return Region().Overflowed; }

ScreenSnapshot& SharedScreen() { return Region().Screen; }

void ScreenWitness::CharacterWritten(ScreenCell written) {
  const std::uint8_t c = written.Char;
  if (c >= 0x20 && c < 0x7F) {
    EventLog::Shared().Add("show '%c'", c);
  } else {
    EventLog::Shared().Add("show %02X", c);
  }
}

void ScreenWitness::Show(Screen& screen, int cursorColumn, int cursorRow) {
  ScreenSnapshot& snapshot = SharedScreen();
  for (int row = 1; row <= ScreenSnapshot::Rows; ++row) {
    for (int column = 1; column <= ScreenSnapshot::Columns; ++column) {
      snapshot.Text[row - 1][column - 1] = static_cast<char>(screen.Cell(column, row).Char);
    }
    snapshot.Text[row - 1][ScreenSnapshot::Columns] = '\0';
  }
  snapshot.CursorColumn = cursorColumn;
  snapshot.CursorRow = cursorRow;
  screen.ClearChanges();
}

OutputEnd SilentTerminal::Write(std::string_view bytes) {
  written_ += bytes;
  return OutputEnd::Done;
}

bool SilentTerminal::EnterReplyMode() {
  EventLog::Shared().Add("terminal reply mode");
  return true;
}

void SilentTerminal::LeaveReplyMode() { EventLog::Shared().Add("terminal normal mode"); }

int SilentTerminal::ReadByte(int& millisecondsLeft) {
  millisecondsLeft = 0;
  return -1;
}

void SilentTerminal::DiscardInput() { EventLog::Shared().Add("terminal discard input"); }

std::uint8_t ByteScript::Next() {
  while (run_ + 1 < runs_.size() && used_ == runs_[run_].second) {
    ++run_;
    used_ = 0;
  }
  ++used_;
  return runs_[run_].first;
}

void ScriptedDrivers::Call(std::uint8_t number, Registers& registers) {
  EventLog::Shared().Add("int %02X AX=%04X BX=%04X CX=%04X DX=%04X", number, registers.AX, registers.BX,
                         registers.CX, registers.DX);
  if (number == SerialDriverInterrupt && registers.AH() == 0x03) {
    registers.SetAH(0x60);  // line status: transmitter empty
    registers.SetAL(FossilStatus.Next());
  } else if (number == DosInterrupt && registers.AX == 0x2B01) {
    registers.SetAL(DesqviewInstalled ? 0x00 : 0xFF);
    registers.BX = DesqviewBx;
  }
}

std::uint8_t SimulatedPc::In(std::uint16_t port) {
  std::uint8_t value = 0xFF;
  switch (port) {
    case ComBase + 1: value = Ier; break;
    case ComBase + 4: value = Mcr; break;
    case ComBase + 5: value = LineStatus.Next(); break;
    case ComBase + 6: value = ModemStatus.Next(); break;
    case 0x21: value = PicMask; break;
    default: break;
  }
  EventLog::Shared().Add("in %03X = %02X", port, value);
  if (port == ComBase + 6 && AfterModemStatusRead) AfterModemStatusRead();
  return value;
}

void SimulatedPc::Out(std::uint16_t port, std::uint8_t value) {
  EventLog::Shared().Add("out %03X %02X", port, value);
  switch (port) {
    case ComBase: Sent.push_back(value); break;
    case ComBase + 1: Ier = value; break;
    case ComBase + 4: Mcr = value; break;
    case 0x21: PicMask = value; break;
    default: break;
  }
}

void SimulatedPc::DisableInterrupts() {
  EventLog::Shared().Add("cli");
  InterruptsEnabled = false;
}

void SimulatedPc::EnableInterrupts() {
  EventLog::Shared().Add("sti");
  InterruptsEnabled = true;
}

void SimulatedPc::SetVector(std::uint8_t number, FarPointer vector) {
  EventLog::Shared().Add("vector %02X = %04X:%04X", number, vector.Segment, vector.Offset);
  Vectors[number] = vector;
}

void OpenSimulatedUart(SimulatedPc& pc) {
  UartState.UartBase = SimulatedPc::ComBase;
  UartState.UartIrq = SimulatedPc::ComIrq;
  std::uint8_t vector = SimulatedPc::ComIrq + 8;
  UartState.SavedVector = pc.Vectors[vector];
  UartState.SavedPicMask = pc.PicMask;
  UartState.SavedIer = pc.Ier;
  UartState.SavedMcr = pc.Mcr;
  UartState.UartOpen = true;
  pc.Vectors[vector] = {0x0100, 0x2000};
  pc.PicMask = static_cast<std::uint8_t>(pc.PicMask & ~(1u << SimulatedPc::ComIrq));
  pc.Ier = 0x01;
  pc.Mcr = 0x0B;
}

DoorBench::DoorBench()
    : previousInterrupts_(BindInterrupts(&Drivers)),
      previousPorts_(BindPortBus(&Pc)),
      previousFiles_(BindFiles(&DoorFiles)) {
  DoorSettings = {};
  CarrierLost = false;
  UartState = {};
  UartDefaults();
  DoorFile = NoDoorFile;
  Pc.Vectors[SimulatedPc::ComIrq + 8] = {0xE987, 0xF000};
  ConsoleStartPresenting(Witness, ScreenSnapshot::Columns, ScreenSnapshot::Rows, 1, 1);
  AnsiReset();
  EventLog::Shared().Clear();
  ScreenSnapshot& screen = SharedScreen();
  for (auto& row : screen.Text) {
    std::memset(row, ' ', ScreenSnapshot::Columns);
    row[ScreenSnapshot::Columns] = '\0';
  }
  screen.CursorColumn = 1;
  screen.CursorRow = 1;
}

DoorBench::~DoorBench() {
  ConsoleStartDetached(ScreenSnapshot::Columns, ScreenSnapshot::Rows);
  BindFiles(previousFiles_);
  BindPortBus(previousPorts_);
  BindInterrupts(previousInterrupts_);
}

std::vector<std::string> Repeated(const std::string& text, int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), text);
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
