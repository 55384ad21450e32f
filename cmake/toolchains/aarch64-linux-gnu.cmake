# 64-bit Arm (a Raspberry Pi's 64-bit OS).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVOR_TRIPLE aarch64-linux-gnu)
set(KELVOR_QEMU qemu-aarch64)
set(KELVOR_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
