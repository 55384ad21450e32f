#pragma once

// How a write of console or report text ended.
enum class OutputEnd {
  Done,        // every byte went out, or its reader is gone and none can
  CutByBreak,  // a pending break dropped what could not go without waiting
};
