#include "host/windows/output.hpp"

#include <process.h>

#include <algorithm>
#include <cstring>

#include "host/signals.hpp"
#include "host/windows/break_event.hpp"

namespace {

// A write to a pipe with a reader, a file or a console that is not held
// takes far less; one that takes longer is one that waits.
constexpr DWORD MomentMilliseconds = 20;
constexpr size_t TextCapacity = 4096;

// A blocking WriteFile cannot be woken, and a pipe or console can hold a
// write for as long as its reader (or a sysop selecting text) pleases: the
// writes are made on a thread of their own, which the run waits for only
// while no break is pending. A write still held when a break comes is left
// there; every later write is dropped, as a POSIX write that cannot go.
class Writer {
 public:
  OutputEnd Write(HANDLE handle, std::string_view bytes, Encoding encoding, bool mayWait) {
    if (held_ || !Started()) return BreakSignalPending() ? OutputEnd::CutByBreak : OutputEnd::Done;
    if (encoding != Encoding::Utf8Text) return WritePieces(handle, bytes, encoding, mayWait);
    std::string_view completed = pieces_.Completed(bytes);
    OutputEnd end = WritePieces(handle, completed, encoding, mayWait);
    return end == OutputEnd::Done ? WritePieces(handle, pieces_.Whole(bytes), encoding, mayWait) : end;
  }

 private:
  OutputEnd WritePieces(HANDLE handle, std::string_view bytes, Encoding encoding, bool mayWait) {
    OutputEnd end = OutputEnd::Done;
    while (!held_ && !bytes.empty() && end == OutputEnd::Done) {
      size_t taken = Prepare(handle, bytes, encoding);
      bytes.remove_prefix(taken);
      SetEvent(work_);
      const HANDLE waits[] = {finished_, BreakEvent()};
      DWORD waited =
          WaitForMultipleObjects(mayWait ? 2 : 1, waits, FALSE, mayWait ? INFINITE : MomentMilliseconds);
      // A break that comes while the write goes lets it go; only one that
      // would wait is cut.
      if (waited != WAIT_OBJECT_0 && mayWait) waited = WaitForSingleObject(finished_, MomentMilliseconds);
      if (waited == WAIT_OBJECT_0 && !failed_) continue;
      if (waited != WAIT_OBJECT_0) {
        held_ = true;
        if (BreakSignalPending()) end = OutputEnd::CutByBreak;
      }
      break;  // a vanished reader must not stop the work on the games
    }
    return end;
  }

  bool Started() {
    if (thread_ != nullptr) return true;
    work_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    finished_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (work_ == nullptr || finished_ == nullptr) return false;
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Run, this, 0, nullptr));
    return thread_ != nullptr;
  }

  // One piece of `bytes` made ready for the thread, copied: a write that a
  // break leaves held outlives the caller's bytes. Answers how many it took.
  size_t Prepare(HANDLE handle, std::string_view bytes, Encoding encoding) {
    handle_ = handle;
    wide_ = encoding != Encoding::Bytes;
    size_t taken = std::min(bytes.size(), TextCapacity);
    if (!wide_) {
      std::memcpy(bytes_, bytes.data(), taken);
      length_ = static_cast<DWORD>(taken);
      return taken;
    }
    ConsoleText converted = ToConsoleText(bytes, encoding, text_, TextCapacity);
    length_ = converted.Length;
    return converted.Taken;
  }

  static unsigned __stdcall Run(void* context) {
    auto* writer = static_cast<Writer*>(context);
    for (;;) {
      WaitForSingleObject(writer->work_, INFINITE);
      writer->failed_ = !writer->WriteAll();
      SetEvent(writer->finished_);
    }
  }

  bool WriteAll() {
    for (DWORD at = 0; at < length_;) {
      DWORD written = 0;
      BOOL done = wide_ ? WriteConsoleW(handle_, text_ + at, length_ - at, &written, nullptr)
                        : WriteFile(handle_, bytes_ + at, length_ - at, &written, nullptr);
      if (!done || written == 0) return false;
      at += written;
    }
    return true;
  }

  HANDLE thread_ = nullptr;
  HANDLE work_ = nullptr;
  HANDLE finished_ = nullptr;
  bool held_ = false;
  Utf8Pieces pieces_;
  // Set before the thread is woken, read by it; its finishing is the answer.
  HANDLE handle_ = nullptr;
  bool wide_ = false;
  DWORD length_ = 0;
  bool failed_ = false;
  char bytes_[TextCapacity];
  wchar_t text_[TextCapacity];
};

// One for each stream, so that a write held on one never holds the other's.
struct Stream {
  HANDLE Handle = nullptr;
  Writer Output;
};
Stream streams[2];

Writer& WriterOf(HANDLE handle) {
  for (Stream& stream : streams) {
    if (stream.Handle == nullptr) stream.Handle = handle;
    if (stream.Handle == handle) return stream.Output;
  }
  return streams[1].Output;
}

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

size_t Utf8Length(char lead) {
  auto byte = static_cast<unsigned char>(lead);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

}  // namespace

std::string_view Utf8Pieces::Completed(std::string_view& bytes) {
  if (count_ == 0) return {};
  while (count_ < Utf8Length(held_[0]) && !bytes.empty() && IsContinuation(bytes.front())) {
    held_[count_++] = bytes.front();
    bytes.remove_prefix(1);
  }
  // Still open: the piece held only more of it.
  if (count_ < Utf8Length(held_[0]) && bytes.empty()) return {};
  std::string_view character(held_, count_);
  count_ = 0;
  return character;
}

std::string_view Utf8Pieces::Whole(std::string_view bytes) {
  size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 3 && IsContinuation(bytes[lead - 1])) --lead;
  if (lead == 0 || Utf8Length(bytes[lead - 1]) <= bytes.size() - lead + 1) return bytes;
  count_ = bytes.size() - lead + 1;
  std::memcpy(held_, bytes.data() + lead - 1, count_);
  return bytes.substr(0, lead - 1);
}

ConsoleText ToConsoleText(std::string_view bytes, Encoding encoding, wchar_t* text, size_t capacity) {
  UINT codePage = encoding == Encoding::Utf8Text ? CP_UTF8 : 437;
  size_t taken = std::min(bytes.size(), capacity);
  if (codePage == CP_UTF8) {
    size_t whole = taken;
    while (whole < bytes.size() && whole > 0 && IsContinuation(bytes[whole])) --whole;
    // Room for less than the first character still takes it whole.
    taken = whole > 0 ? whole : std::min(bytes.size(), Utf8Length(bytes[0]));
  }
  int length =
      MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(taken), text, static_cast<int>(capacity));
  return {taken, length > 0 ? static_cast<DWORD>(length) : 0};
}

OutputEnd WriteOutput(HANDLE handle, std::string_view bytes, Encoding encoding) {
  return WriterOf(handle).Write(handle, bytes, encoding, !BreakSignalPending());
}

void WriteOutputWithoutWaiting(HANDLE handle, std::string_view bytes, Encoding encoding) {
  WriterOf(handle).Write(handle, bytes, encoding, false);
}
