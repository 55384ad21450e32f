#pragma once

#include <cstdint>

// The run-time error numbers of the game's own run-time, each the exit status
// it ends the program with. The file numbers are DOS's: the host maps its
// own errors onto them.
enum RuntimeError : std::uint8_t {
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  DiskWriteError = 101,
  FileNotOpen = 103,
  FileNotOpenForInput = 104,
  FileNotOpenForOutput = 105,
  InvalidNumericFormat = 106,
  DiskWriteProtected = 150,
  DriveNotReady = 152,
  GeneralFailure = 162,
  DivisionByZero = 200,
  RangeCheckError = 201,
  FloatingPointOverflow = 205,
};
