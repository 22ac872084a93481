# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The same target as toolchain-powerpc-linux-gnu.cmake, compiled by clang,
# which links through the GCC cross toolchain's binutils, libraries and
# start files.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-powerpc-linux-gnu.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${ZELK_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZELK_TARGET_TRIPLE})

# GCC's cross toolchain and its libraries use the secure PLT; clang's
# default for 32-bit PowerPC is the older, executable one. The programs
# built here are linked with those libraries, so every compile takes it;
# the kernel's objects take it from the build's own flags all the same.
set(CMAKE_C_FLAGS_INIT -msecure-plt)
set(CMAKE_CXX_FLAGS_INIT -msecure-plt)

# clang's driver also searches the host's lib32 folders, where the linker
# finds i386 libraries and skips them with a warning each; they are never
# the target's, so that warning is turned off.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--no-warn-search-mismatch)
