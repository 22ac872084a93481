# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The kernel support library, for a kernel that builds its own sources with
# GNU make or BSD make: the sources, the flags (libkern.flags, which the
# tree's CMake build reads too) and a suffix rule for each form. A kernel's
# makefile names the tree's root by an absolute path, and includes this:
#
#	LIBKERN_SRCTOP = /usr/src/zelk
#	include ${LIBKERN_SRCTOP}/sys/lib/libkern/libkern.mk
#	kernel: main.o ${LIBKERN_OBJS}
#
# ${LIBKERN_OBJS} are the kernel's own form: built at fixed addresses, with
# the names as the source spells them. ${LIBZELK_OBJS} are the library form
# of the kernel: position-independent, with LIBZELK_SYMBOL_PREFIX (zelkns_
# unless it is set) on every external symbol (prefix_symbols.sh). Both are
# built in the folder that make runs in; the fragment's targets are none of
# them make's default goal.
#
# CXX is the target's C++ compiler, GCC or clang, for 32-bit PowerPC (such
# as powerpc-linux-gnu-g++, or clang++ --target=powerpc-linux-gnu); NM and
# OBJCOPY are its binutils, which the library form's renaming needs (the
# ones that CXX names, unless they are set). CXXFLAGS are the kernel's own,
# between the defaults and the code flags; LIBZELK_PICFLAGS the library
# form's (-fPIC, or -fpic). LIBKERN_OBJTOP is the root of the kernel's
# build folder, from which a -g build's paths are given (the folder that
# make runs in, unless set). The kernel sets each of these before the
# include or on make's command line. A change to any of them, or to the
# header, rebuilds the objects (libkern.settings holds the last ones).

LIBKERN_DIR = ${LIBKERN_SRCTOP}/sys/lib/libkern
LIBKERN_SRCS = strrchr.cpp
VPATH += ${LIBKERN_SRCTOP}/common/lib/libc/string
LIBKERN_HEADERS = ${LIBKERN_DIR}/libkern.h
LIBKERN_CPPFLAGS = -I${LIBKERN_DIR}
LIBKERN_OBJS = ${LIBKERN_SRCS:.cpp=.o}
LIBZELK_OBJS = ${LIBKERN_SRCS:.cpp=.pico}

LIBKERN_DEFAULT_FLAGS != sed -n 's/^defaults  *//p' ${LIBKERN_DIR}/libkern.flags
LIBKERN_CODE_FLAGS != sed -n 's/^code  *//p; s/^powerpc  *//p' ${LIBKERN_DIR}/libkern.flags
LIBKERN_KERNEL_FORM_FLAGS != sed -n 's/^kernel  *//p' ${LIBKERN_DIR}/libkern.flags
LIBKERN_LIBRARY_FORM_FLAGS != sed -n 's/^library  *//p' ${LIBKERN_DIR}/libkern.flags
LIBZELK_PICFLAGS ?= ${LIBKERN_LIBRARY_FORM_FLAGS}
LIBKERN_DEFAULT_PREFIX != sh ${LIBKERN_DIR}/prefix_symbols.sh default
LIBZELK_SYMBOL_PREFIX ?= ${LIBKERN_DEFAULT_PREFIX}

# __FILE__ as a path in the tree, and a -g build's paths as paths in the
# tree and in the build folder. GNU make names the folder that it runs in
# CURDIR, and BSD make .OBJDIR; each leaves the other's name empty.
LIBKERN_OBJTOP ?= ${CURDIR}${.OBJDIR}
LIBKERN_PATH_FLAGS = -ffile-prefix-map=${LIBKERN_OBJTOP}=. \
	-ffile-prefix-map=${LIBKERN_SRCTOP}/=
LIBKERN_CXXFLAGS = ${LIBKERN_DEFAULT_FLAGS} ${CXXFLAGS} ${LIBKERN_CODE_FLAGS} \
	${LIBKERN_PATH_FLAGS} ${LIBKERN_KERNEL_FORM_FLAGS}
LIBZELK_CXXFLAGS = ${LIBKERN_DEFAULT_FLAGS} ${CXXFLAGS} ${LIBKERN_CODE_FLAGS} \
	${LIBKERN_PATH_FLAGS} ${LIBZELK_PICFLAGS}

# The prefix and the tools reach libkern_build.sh, which checks the
# settings and renames the library form's symbols, through the environment,
# so that any value is refused by name. (Both makes take this spelling.)
export LIBKERN_ENV_PREFIX=${LIBZELK_SYMBOL_PREFIX}
export LIBKERN_ENV_PICFLAGS=${LIBZELK_PICFLAGS}
export LIBKERN_ENV_CXX=${CXX}
export LIBKERN_ENV_NM=${NM}
export LIBKERN_ENV_OBJCOPY=${OBJCOPY}
LIBKERN_BUILD = sh ${LIBKERN_DIR}/libkern_build.sh

# What the objects were last built with. It is rewritten when a setting
# changes, and the objects are then removed, so that they are rebuilt even
# by a make that sees only whole seconds. ${LIBKERN_NOTMAIN} keeps BSD make
# from taking a target of the fragment's as its default goal, and the
# emptied .DEFAULT_GOAL does the same for GNU make.
LIBKERN_NOTMAIN = ${.CURDIR:%=.NOTMAIN}
libkern.settings: libkern.force ${LIBKERN_NOTMAIN}
	@{ printf '%s\n' "$$LIBKERN_ENV_PREFIX" "$$LIBKERN_ENV_CXX" "$$LIBKERN_ENV_NM" \
		"$$LIBKERN_ENV_OBJCOPY"; echo ${LIBKERN_CXXFLAGS}; \
		echo ${LIBZELK_CXXFLAGS}; } >$@.new; \
	if cmp -s $@ $@.new; then rm -f $@.new; else \
		rm -f ${LIBKERN_OBJS} ${LIBZELK_OBJS}; mv $@.new $@; fi
.PHONY: libkern.force
libkern.force: ${LIBKERN_NOTMAIN}
${LIBKERN_OBJS} ${LIBZELK_OBJS}: libkern.settings ${LIBKERN_HEADERS} ${LIBKERN_NOTMAIN}
.DEFAULT_GOAL :=

.SUFFIXES: .cpp .o .pico
.cpp.o:
	@${LIBKERN_BUILD} check kernel ${LIBKERN_CXXFLAGS}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBKERN_CXXFLAGS} -c $< -o $@
.cpp.pico:
	@${LIBKERN_BUILD} check library ${LIBZELK_CXXFLAGS}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBZELK_CXXFLAGS} -c $< -o $@.unprefixed
	@${LIBKERN_BUILD} rename $@.unprefixed $@
