/*
 * Folds the detailed causes of a failed file operation into the few run-time error numbers, many
 * to one, so a cause cannot be regained from its number.
 */
#include "host/files.hpp"

FileError NumberOf(FileFailure failure) {
  // With no default label, a compiler that warns about unhandled enumerators can point out a new
  // cause that was given no number.
  switch (failure) {
    case FileFailure::None:
      return 0;
    case FileFailure::NoSuchFile:
      return FileNotFound;
    case FileFailure::NotADirectory:
    case FileFailure::NameTooLong:
    case FileFailure::LinkLoop:
      return PathNotFound;
    case FileFailure::TooManyOpenFiles:
      return TooManyOpenFiles;
    // Locked and MoreThanOneLink both come out as 5, though only the first may pass by waiting.
    case FileFailure::NoPermission:
    case FileFailure::ReadOnlyFile:
    case FileFailure::ReadOnlyAttribute:
    case FileFailure::MoreThanOneLink:
    case FileFailure::DirectoryNotWritable:
    case FileFailure::DirectoryNotReadable:
    case FileFailure::NotARegularFile:
    case FileFailure::UntrustedLink:
    case FileFailure::OwnerMayNotWriteThere:
    case FileFailure::AccountMayNotSave:
    case FileFailure::RootNotGivenUp:
    case FileFailure::PlacerMayNotSave:
    case FileFailure::PlacerIdsNotTaken:
    case FileFailure::PlacerChanged:
    case FileFailure::ReparsePoint:
    case FileFailure::Locked:
    case FileFailure::LockRefused:
    case FileFailure::KeptChanging:
    case FileFailure::AccessListNotCopied:
    case FileFailure::OwnershipNotCopied:
    case FileFailure::Busy:
    case FileFailure::RenameRefused:
    case FileFailure::ReplacementKept:
      return AccessDenied;
    case FileFailure::DiskFull:
    case FileFailure::QuotaExceeded:
    case FileFailure::FileSizeLimit:
    case FileFailure::ShortWrite:
      return DiskWriteError;
    case FileFailure::ReadOnlyFileSystem:
      return DiskWriteProtected;
    case FileFailure::NoSuchDevice:
      return DriveNotReady;
    case FileFailure::InputOutputError:
    case FileFailure::OtherFailure:
      return GeneralFailure;
    // Put in the text channel pairs this cause with RangeCheckError by hand, so the two must stay
    // in step.
    case FileFailure::LargerThanAnyGame:
      return RangeCheckError;
  }
  // Reached only by a value that is no enumerator.
  return GeneralFailure;
}
