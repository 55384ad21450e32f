# 32-bit Arm with hardware floating point (Raspberry Pi OS's armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KELVOR_TRIPLE arm-linux-gnueabihf)
set(KELVOR_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
