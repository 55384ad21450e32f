#include "door/presenter.hpp"

void OutputBuffer::Append(std::string_view bytes) {
  for (char byte : bytes) Append(byte);
}

void OutputBuffer::Flush() {
  if (length_ == 0) return;
  sink_.Write({bytes_, length_});
  length_ = 0;
}
