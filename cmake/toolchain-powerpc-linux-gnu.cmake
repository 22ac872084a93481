# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# 32-bit big-endian PowerPC Linux, hard-float ABI, with Debian's GCC cross
# toolchain. Programs built here run under qemu-ppc, so CTest runs the
# target's tests through the emulator.
#
# It names the compilers and the machine, and nothing else: what the
# kernel's code needs of the target, and the binutils that go with the
# compiler, are the build's own (cmake/ZelkLibrary.cmake), so that another
# toolchain file that names the same compilers gives the same objects.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(ZELK_TARGET_TRIPLE powerpc-linux-gnu)
set(ZELK_TARGET_SYSROOT /usr/${ZELK_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${ZELK_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELK_TARGET_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${ZELK_TARGET_SYSROOT})

set(CMAKE_FIND_ROOT_PATH ${ZELK_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
