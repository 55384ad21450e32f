#include "game/failure_words.hpp"

#include "calendar/number_text.hpp"
#include "door/console.hpp"
#include "game/game_file.hpp"
#include "game/load_trace.hpp"
#include "host/mend_commands.hpp"
#include "runtime/runtime.hpp"

namespace {

const char* NumberWords(std::uint8_t number) {
  switch (number) {
    case FileNotFound: return "file not found";
    case PathNotFound: return "path not found";
    case TooManyOpenFiles: return "too many open files";
    case AccessDenied: return "access denied";
    case DiskWriteError: return "disk write error";
    case FileNotOpen: return "the file is not open";
    case FileNotOpenForInput: return "the file is not open for reading";
    case FileNotOpenForOutput: return "the file is not open for writing";
    case InvalidNumericFormat: return "a number is malformed";
    case DiskWriteProtected: return "the disk is write-protected";
    case DriveNotReady: return "the drive is not ready";
    case GeneralFailure: return "a device failed";
    case DivisionByZero: return "division by zero";
    case RangeCheckError: return "a value is out of range";
    case FloatingPointOverflow: return "a real number is too large";
    default: return "run-time error";
  }
}

const char* CauseWords(FileFailure cause) {
  switch (cause) {
    case FileFailure::NoSuchFile: return "it is not there";
    case FileFailure::NotADirectory: return "a part of the way is not a directory";
    case FileFailure::NameTooLong: return "a name on the way is too long";
    case FileFailure::LinkLoop: return "too many symbolic links on the way: a loop";
    case FileFailure::TooManyOpenFiles: return "the system allows no more";
    case FileFailure::NoPermission: return "no permission; run kelvor as the account that owns the games";
    case FileFailure::ReadOnlyFile:
      return "the file is read-only: it has no write permission bit; chmod u+w gives it one, if it is to be reset";
    case FileFailure::ReadOnlyAttribute: return "the file is read-only: its read-only attribute is set";
    case FileFailure::MoreThanOneLink:
      return "the file has more than one hard link: a save would part it from the others; remove them (find "
             "-samefile shows them) or copy the game to a file of its own";
    case FileFailure::DirectoryNotWritable:
      return "the directory may not be written; run kelvor as its owner, with read and write on it";
    case FileFailure::DirectoryNotReadable:
      return "the directory may not be read; run kelvor as its owner, with read and write on it";
    case FileFailure::NotARegularFile: return "it is not a regular file; move it away";
    case FileFailure::UntrustedLink:
      return "a symbolic link on the way belongs to an account kelvor does not trust; replace it by one of your own, "
             "or by the file";
    case FileFailure::OwnerMayNotWriteThere:
      return "a link leads into a directory where the game's owner could not make its new file; move the game into "
             "the game directory";
    case FileFailure::AccountMayNotSave:
      return "the account that owns the game directory may not read and write it (a root run takes that account's "
             "ids); give the game to that account";
    case FileFailure::RootNotGivenUp:
      return "root's ids could not be given up for those of the account that owns the game directory";
    case FileFailure::PlacerMayNotSave:
      return "the account that placed it may not reach, read and write it (in a directory of root's that others may "
             "write, a root run takes each game's placer's ids); give the game to that account";
    case FileFailure::PlacerIdsNotTaken:
      return "the ids of the account that placed it here could not be taken";
    case FileFailure::PlacerChanged:
      return "its name changed hands as the run took the ids of the account that placed it; run kelvor again";
    case FileFailure::ReparsePoint: return "a symbolic link or junction is on the way: kelvor follows none here";
    case FileFailure::Locked: return "in use: someone else holds it locked; run kelvor again when no caller is on";
    case FileFailure::LockRefused:
      return "the file system refused to lock it, so another program's lock on it could not be seen; on an NFS "
             "share, see that its lock service runs (rpc-statd), or mount it with local_lock=all where no other "
             "machine opens the games";
    case FileFailure::KeptChanging:
      return "in use: someone else kept rewriting it; run kelvor again when no caller is on";
    case FileFailure::AccessListNotCopied:
      return "its access control list cannot be given to the new file; run kelvor as the game's owner or root";
    case FileFailure::OwnershipNotCopied:
      return "its owner, group or permissions cannot be given to the new file on this file system; keep the games on "
             "one that has them, or mount it with the owner and mode they need";
    case FileFailure::Busy: return "the system has it busy";
    case FileFailure::RenameRefused:
      return "refused to replace it even with the game closed; nothing changed: on an SMB share another program "
             "holds it open (close it there); elsewhere run kelvor as the account that owns the games";
    case FileFailure::ReplacementKept:
      return "refused the new game its place, and the old may be gone: the new is kept as .NAME.kelvor-XXXXXX "
             "(ls -a); if the game is missing, rename that to it";
    case FileFailure::DiskFull: return "the disk is full";
    case FileFailure::QuotaExceeded: return "the disk quota is used up";
    case FileFailure::FileSizeLimit: return "the file would grow past the file-size limit (ulimit -f)";
    case FileFailure::ShortWrite:
      return "a write was done only in part: the disk is full or the file at its size limit";
    case FileFailure::ReadOnlyFileSystem: return "the file system is read-only";
    case FileFailure::NoSuchDevice: return "no such device";
    case FileFailure::InputOutputError: return "an input/output error";
    case FileFailure::OtherFailure: return "the system reports an unexpected error";
    case FileFailure::LargerThanAnyGame:
      return "the file is larger than any game can be (32,639 bytes): restore it from a backup, or move it out "
             "of the game directory";
    case FileFailure::None: break;
  }
  return "";
}

// Its owner needs no other account, only the permission it lacks.
LineText OwnDirectoryWords(FileFailure cause) {
  const bool toWrite = cause == FileFailure::DirectoryNotWritable;
  std::string_view mend = OwnDirectoryMend(toWrite);
  if (mend.empty()) return LineText(CauseWords(cause));
  return LineText(toWrite ? "the directory may not be written" : "the directory may not be read") +
         ", though kelvor runs as its owner: " + mend + " gives the owner that permission";
}

LineText CauseWordsFor(FileFailure cause, std::string_view file) {
  if (cause == FileFailure::DirectoryNotWritable || cause == FileFailure::DirectoryNotReadable)
    return OwnDirectoryWords(cause);
  LineText words(CauseWords(cause));
  if (cause == FileFailure::ReadOnlyAttribute) return words + "; attrib -r " + file + " clears it, if it is to be reset";
  return words;
}

LineText ErrorWords(const GameFailure& failure, std::string_view file) {
  LineText words(NumberWords(failure.Number));
  if (failure.Cause == FileFailure::None) return words;
  return words + ": " + CauseWordsFor(failure.Cause, file).View();
}

LineText WhatWentWrong(const GameFailure& failure, std::string_view file) {
  if (failure.AtTheEnd) return LineText("the directory sync at the end failed: ") + ErrorWords(failure, file).View();
  ShortString fault = LoadFaultWords(failure);
  return fault.Empty() ? ErrorWords(failure, file) : LineText(fault.View());
}

}  // namespace

void TellSysop(std::string_view subject, std::string_view words) {
  if (ConsoleCursorColumn() != 1) ConsoleNewLine();
  ConsoleWriteLine((LineText(subject) + ": " + words).View());
}

void TellError(std::string_view subject, std::string_view words, std::uint8_t number) {
  TellSysop(subject, (LineText(words) + " (error " + IntText(number).View() + ")").View());
}

void TellFailure(const GameFailure& failure) {
  ShortString subject = failure.Game == 0 || failure.AtTheEnd ? ShortString(ProgramName) : GameFileName(failure.Game);
  TellError(subject.View(), WhatWentWrong(failure, subject.View()).View(), failure.Number);
}
