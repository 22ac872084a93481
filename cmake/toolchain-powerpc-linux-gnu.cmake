# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# 32-bit big-endian PowerPC Linux, hard-float ABI, with Debian's GCC cross
# toolchain. Programs built here run under qemu-ppc, so CTest runs the
# target's tests through the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(ZELK_TARGET_TRIPLE powerpc-linux-gnu)
set(ZELK_TARGET_SYSROOT /usr/${ZELK_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${ZELK_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELK_TARGET_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${ZELK_TARGET_SYSROOT})

# The target's own binutils, whichever compiler: they prefix the library
# form's symbols and inspect the objects.
foreach(tool nm objcopy objdump readelf)
	string(TOUPPER ${tool} name)
	find_program(CMAKE_${name} ${ZELK_TARGET_TRIPLE}-${tool} REQUIRED)
endforeach()

set(CMAKE_FIND_ROOT_PATH ${ZELK_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# What the kernel's code generation needs of this target: the hard-float
# ABI, and no vector registers, which the kernel does not save. Loops are
# not padded to an alignment (-falign-loops=1, which GCC and clang both
# take): the padding's no-ops run on every entry to a loop, and the
# library's loops are short scans entered often, on cores that fetch a few
# instructions a cycle whatever their alignment.
set(ZELK_TARGET_FLAGS -mhard-float -mno-altivec -mno-vsx -falign-loops=1)
