# 32-bit Arm with hardware floating point (Raspberry Pi OS's armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KELVOR_TRIPLE arm-linux-gnueabihf)
set(KELVOR_QEMU qemu-arm)
set(KELVOR_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
