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
# CXXFLAGS are the kernel's own (-O2 unless they give a level), and
# LIBZELK_PICFLAGS the library form's (-fPIC, or -fpic).
# LIBKERN_OBJTOP is the root of the kernel's build folder, which a -g
# build's paths are given from (the folder that make runs in, unless set).
# The kernel sets each of these before the include or on make's command
# line; the fragment's defaults replace none of them. A prefix must be a C
# identifier that gives no name reserved to the implementation, or the
# library form's build stops and says why.

LIBKERN_SRCS = ${LIBKERN_SRCTOP}/common/lib/libc/string/strrchr.cpp
LIBKERN_CPPFLAGS = -I${LIBKERN_SRCTOP}/sys/lib/libkern

# The kernel's own CXXFLAGS come between the two lists below: they set the
# optimisation level, -mcpu, -g and the warnings, of which the first list
# gives the defaults (the last -O given is the one that counts), and the
# second, the code that every form needs, comes after them and so holds
# (cmake/ZelkLibrary.cmake says why of each flag).
LIBKERN_DEFAULT_FLAGS = -O2 -Wall -Wextra -Werror -Wconversion
LIBKERN_CODE_FLAGS = -std=c++20 \
	-ffreestanding -nostdinc -fno-builtin -fno-exceptions -fno-rtti \
	-fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables \
	-mhard-float -mno-altivec -mno-vsx -msecure-plt -falign-loops=1
# Each form's code generation, last; -fpic limits the GOT to 64 KiB.
LIBZELK_PICFLAGS ?= -fPIC
LIBKERN_KERNEL_FORM_FLAGS = -fno-pic -fno-pie
LIBKERN_LIBRARY_FORM_FLAGS = ${LIBZELK_PICFLAGS}

# __FILE__ as a path in the tree, and a -g build's paths as paths in the
# tree and in the build folder. GNU make names the folder that it runs in
# CURDIR, and BSD make .OBJDIR; each leaves the other's name empty.
LIBKERN_OBJTOP ?= ${CURDIR}${.OBJDIR}
LIBKERN_PATH_FLAGS = -ffile-prefix-map=${LIBKERN_OBJTOP}=. \
	-ffile-prefix-map=${LIBKERN_SRCTOP}/=

LIBKERN_CXXFLAGS = ${LIBKERN_DEFAULT_FLAGS} ${CXXFLAGS} ${LIBKERN_CODE_FLAGS} \
	${LIBKERN_PATH_FLAGS} ${LIBKERN_KERNEL_FORM_FLAGS}
LIBZELK_CXXFLAGS = ${LIBKERN_DEFAULT_FLAGS} ${CXXFLAGS} ${LIBKERN_CODE_FLAGS} \
	${LIBKERN_PATH_FLAGS} ${LIBKERN_LIBRARY_FORM_FLAGS}

# The objects are of the 32-bit, big-endian, hard-float ABI: a flag for
# another, wherever it stands, is refused by name rather than overridden,
# since the kernel that gives it is not of the objects' ABI. The library
# form is position-independent, with either size of GOT.
LIBKERN_ABI_CHECK = for flag do case $$flag in \
	-msoft-float | -mno-hard-float | -mfloat-abi=* | -msingle-float | \
	-mlittle | -mlittle-endian | -m64) \
		echo "libkern.mk: $$flag is refused: the kernel support library is built for the 32-bit, big-endian, hard-float ABI" >&2; \
		exit 1;; \
	esac; done
LIBZELK_PIC_CHECK = case "${LIBZELK_PICFLAGS}" in -fpic | -fPIC) ;; *) \
	echo "libkern.mk: LIBZELK_PICFLAGS='${LIBZELK_PICFLAGS}' is refused: the library form is built with -fpic or -fPIC" >&2; \
	exit 1;; esac

# The prefix becomes part of C names: it must be a C identifier, and give
# no name reserved to the implementation (none that begins with two
# underscores or with an underscore and a capital, nor holds two
# underscores in a row), as cmake/ZelkLibrary.cmake refuses SYMBOL_PREFIX.
LIBZELK_SYMBOL_PREFIX ?= zelkns_
LIBZELK_PREFIX_CHECK = prefix='${LIBZELK_SYMBOL_PREFIX}'; case $$prefix in \
	'' | [!A-Za-z_]* | *[!A-Za-z0-9_]*) \
		echo "libkern.mk: LIBZELK_SYMBOL_PREFIX must match [A-Za-z_][A-Za-z0-9_]*, so that C can name the prefixed symbols; it is '$$prefix'" >&2; \
		exit 1;; \
	__* | _[A-Z]* | *__*) \
		echo "libkern.mk: LIBZELK_SYMBOL_PREFIX must not begin with two underscores or with an underscore and a capital letter, nor hold two underscores in a row: it would give names such as $${prefix}strrchr, which are reserved to the compiler and its C library; it is '$$prefix'" >&2; \
		exit 1;; \
	esac
NM ?= nm
OBJCOPY ?= objcopy

LIBKERN_OBJS = strrchr.o
LIBZELK_OBJS = strrchr.pico

strrchr.o: ${LIBKERN_SRCS}
	@set -- ${LIBKERN_CXXFLAGS}; ${LIBKERN_ABI_CHECK}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBKERN_CXXFLAGS} \
		-c ${LIBKERN_SRCS} -o $@

# The library form's renaming, as cmake/prefix_symbols.cmake does it: every
# external symbol but the names reserved to the implementation, which are
# the toolchain's.
strrchr.pico: ${LIBKERN_SRCS}
	@set -- ${LIBZELK_CXXFLAGS}; ${LIBKERN_ABI_CHECK}; ${LIBZELK_PIC_CHECK}; \
		${LIBZELK_PREFIX_CHECK}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBZELK_CXXFLAGS} \
		-c ${LIBKERN_SRCS} -o $@.unprefixed
	${NM} --extern-only --portability $@.unprefixed | \
		awk '$$1 !~ /^_[_A-Z]/ { print $$1, "${LIBZELK_SYMBOL_PREFIX}" $$1 }' >$@.symbols
	${OBJCOPY} --redefine-syms=$@.symbols $@.unprefixed $@
	rm -f $@.unprefixed $@.symbols
