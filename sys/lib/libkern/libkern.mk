# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The kernel support library, for a kernel that builds its own sources with
# GNU make or BSD make: the sources, and the flags that make each form's
# object what it is. They are the tree's own build's, which
# cmake/ZelkLibrary.cmake decides; tests/libkern_mk.sh holds this file to
# them, and the objects that it builds to the CMake build's, byte for byte.
#
# A kernel's makefile names this tree's root, by an absolute path, and
# includes the fragment (both makes take this spelling):
#
#	LIBKERN_SRCTOP = /usr/src/zelk
#	include ${LIBKERN_SRCTOP}/sys/lib/libkern/libkern.mk
#
# and links ${LIBKERN_OBJS}, the kernel's own form: built at fixed
# addresses, with the names as the source spells them. ${LIBZELK_OBJS} are
# the library form of the kernel: position-independent, with
# LIBZELK_SYMBOL_PREFIX (zelkns_ unless it is set) on every external
# symbol. Both are built in the folder that make runs in.
#
# CXX is the target's C++ compiler, GCC or clang, for 32-bit PowerPC (such
# as powerpc-linux-gnu-g++, or clang++ --target=powerpc-linux-gnu); NM and
# OBJCOPY are its binutils, which the library form's renaming needs.
# LIBKERN_OBJTOP is the root of the kernel's build folder, which a -g
# build's paths are given from (the folder that make runs in, unless set).

LIBKERN_SRCS = ${LIBKERN_SRCTOP}/common/lib/libc/string/strrchr.cpp
LIBKERN_CPPFLAGS = -I${LIBKERN_SRCTOP}/sys/lib/libkern

# The code, for every form (cmake/ZelkLibrary.cmake says why of each).
LIBKERN_CODE_FLAGS = -std=c++20 -O2 \
	-ffreestanding -nostdinc -fno-builtin -fno-exceptions -fno-rtti \
	-fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables \
	-Wall -Wextra -Werror -Wconversion \
	-mhard-float -mno-altivec -mno-vsx -msecure-plt -falign-loops=1
# Each form's code generation, on top of that.
LIBKERN_KERNEL_FORM_FLAGS = -fno-pic -fno-pie
LIBKERN_LIBRARY_FORM_FLAGS = -fPIC

# __FILE__ as a path in the tree, and a -g build's paths as paths in the
# tree and in the build folder. GNU make names the folder that it runs in
# CURDIR, and BSD make .OBJDIR; each leaves the other's name empty.
LIBKERN_OBJTOP ?= ${CURDIR}${.OBJDIR}
LIBKERN_PATH_FLAGS = -ffile-prefix-map=${LIBKERN_OBJTOP}=. \
	-ffile-prefix-map=${LIBKERN_SRCTOP}/=

LIBKERN_CXXFLAGS = ${LIBKERN_CODE_FLAGS} ${LIBKERN_PATH_FLAGS} \
	${LIBKERN_KERNEL_FORM_FLAGS}
LIBZELK_CXXFLAGS = ${LIBKERN_CODE_FLAGS} ${LIBKERN_PATH_FLAGS} \
	${LIBKERN_LIBRARY_FORM_FLAGS}

LIBZELK_SYMBOL_PREFIX ?= zelkns_
NM ?= nm
OBJCOPY ?= objcopy

LIBKERN_OBJS = strrchr.o
LIBZELK_OBJS = strrchr.pico

strrchr.o: ${LIBKERN_SRCS}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBKERN_CXXFLAGS} \
		-c ${LIBKERN_SRCS} -o $@

# The library form's renaming, as cmake/prefix_symbols.cmake does it: every
# external symbol but the names reserved to the implementation, which are
# the toolchain's.
strrchr.pico: ${LIBKERN_SRCS}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBZELK_CXXFLAGS} \
		-c ${LIBKERN_SRCS} -o $@.unprefixed
	${NM} --extern-only --portability $@.unprefixed | \
		awk '$$1 !~ /^_[_A-Z]/ { print $$1, "${LIBZELK_SYMBOL_PREFIX}" $$1 }' >$@.symbols
	${OBJCOPY} --redefine-syms=$@.symbols $@.unprefixed $@
	rm -f $@.unprefixed $@.symbols
