# What the Debian cross compilers' toolchain files share; each sets
# CMAKE_SYSTEM_PROCESSOR, KELVOR_TRIPLE and KELVOR_QEMU first. Programs built
# for the target run under qemu-user with the cross compiler's sysroot, so no
# binfmt_misc registration is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELVOR_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVOR_TRIPLE}-g++)
find_program(KELVOR_QEMU_PROGRAM ${KELVOR_QEMU} REQUIRED)
# The program is started by the target's own loader, named as the program
# to emulate, rather than by qemu's -L: that option looks every absolute
# path up in the sysroot first, so that "/" of a name lookup would be the
# sysroot's whenever it has the same folder.
set(KELVOR_TARGET_LIBRARIES /usr/${KELVOR_TRIPLE}/lib)
if(KELVOR_TARGET_ROOT)
  string(APPEND KELVOR_TARGET_LIBRARIES ":${KELVOR_TARGET_ROOT}/usr/lib/${KELVOR_TRIPLE}")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVOR_QEMU_PROGRAM} /usr/${KELVOR_TRIPLE}/lib/${KELVOR_LOADER}
    --library-path ${KELVOR_TARGET_LIBRARIES})

# The target's own test libraries (libvterm, libfaketime) unpacked from their
# Debian packages into KELVOR_TARGET_ROOT, rather than installed beside the
# host's: a foreign libc6 must match the host's version exactly, which the
# archives do not promise for every architecture.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVOR_TRIPLE} ${KELVOR_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Set only where the root is known: a try_compile reads this file again
# without it, in the same process and environment.
if(KELVOR_TARGET_ROOT)
  set(ENV{PKG_CONFIG_LIBDIR} ${KELVOR_TARGET_ROOT}/usr/lib/${KELVOR_TRIPLE}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KELVOR_TARGET_ROOT})
endif()
