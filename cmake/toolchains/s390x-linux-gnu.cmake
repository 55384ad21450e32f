# A big-endian 64-bit target: the byte order of the host never leaks into a file.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELVOR_TRIPLE s390x-linux-gnu)
set(KELVOR_QEMU qemu-s390x)
set(KELVOR_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
