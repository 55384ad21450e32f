#pragma once

#include <string>
#include <vector>

// One file operation the fault shim counted, as its log lists it.
struct ShimOperation {
  long Index = 0;      // the value of KELVOR_FAULT_AT that acts on it
  std::string Kind;    // "open", "write", "rename", ...
  std::string Detail;  // the name it was given, if any
};

// The operations of a clean run of the built kelvor under the shim.
std::vector<ShimOperation> LoggedOperations(const std::vector<std::string>& arguments,
                                            const std::string& directory);

// The index of the first operation of `kind` whose detail holds `detail`; 0 when there is none.
long FirstOperation(const std::vector<ShimOperation>& operations, const std::string& kind,
                    const std::string& detail = "");
