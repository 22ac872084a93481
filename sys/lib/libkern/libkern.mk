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

# The prefix and the tools reach the shell through the environment, never
# in a command's text, so that a value holding a quote is refused by name.
# (Both makes take this spelling of export.)
export LIBKERN_ENV_PREFIX=${LIBZELK_SYMBOL_PREFIX}
export LIBKERN_ENV_CXX=${CXX}
export LIBKERN_ENV_NM=${NM}
export LIBKERN_ENV_OBJCOPY=${OBJCOPY}

# The objects are of the 32-bit, big-endian, hard-float ABI, by a compiler
# for 32-bit PowerPC: a flag for another ABI, wherever it stands, is refused
# by name rather than overridden, and so is a compiler for another machine.
LIBKERN_CHECK = machine=`${CXX} -dumpmachine 2>/dev/null`; \
	case $$machine in powerpc-* | ppc-*) ;; *) \
	echo "libkern.mk: CXX is '$$LIBKERN_ENV_CXX', a compiler for '$$machine': give the target's, such as CXX=powerpc-linux-gnu-g++ or CXX='clang++ --target=powerpc-linux-gnu'" >&2; \
	exit 1;; esac; \
	for flag do case $$flag in \
	-msoft-float | -mno-hard-float | -mfloat-abi=* | -msingle-float | \
	-mlittle | -mlittle-endian | -m64) \
		echo "libkern.mk: $$flag is refused: the kernel support library is built for the 32-bit, big-endian, hard-float ABI" >&2; \
		exit 1;; \
	esac; done
# The library form is position-independent, with either size of GOT, and
# its renaming's binutils are the target's: they list its object format,
# or are LLVM's, which read every one. The renaming checks the prefix.
LIBZELK_CHECK = case "$$LIBKERN_ENV_PICFLAGS" in -fpic | -fPIC) ;; *) \
	echo "libkern.mk: LIBZELK_PICFLAGS='$$LIBKERN_ENV_PICFLAGS' is refused: the library form is built with -fpic or -fPIC" >&2; \
	exit 1;; esac
LIBZELK_TOOLS = for tool in NM:nm OBJCOPY:objcopy; do \
		eval "path=\$$LIBKERN_ENV_$${tool%:*}"; \
		if [ -z "$$path" ]; then \
			path=`${CXX} -print-prog-name=$${tool\#*:}`; \
			case $$path in /*) ;; *) \
			echo "libkern.mk: $${tool%:*} is not set, and CXX names no $${tool\#*:} of its own ('$$path'): give the target's, such as $${tool%:*}=powerpc-linux-gnu-$${tool\#*:}" >&2; \
			exit 1;; esac; \
		elif ! { "$$path" --help 2>&1 | grep -q elf32-powerpc || \
			"$$path" --version 2>&1 | grep -q LLVM; }; then \
			echo "libkern.mk: $${tool%:*} is '$$path', which does not read 32-bit PowerPC objects: give the target's, such as $${tool%:*}=powerpc-linux-gnu-$${tool\#*:}" >&2; \
			exit 1; \
		fi; \
		eval "$${tool\#*:}=\$$path"; \
	done
export LIBKERN_ENV_PICFLAGS=${LIBZELK_PICFLAGS}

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
	@set -- ${LIBKERN_CXXFLAGS}; ${LIBKERN_CHECK}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBKERN_CXXFLAGS} -c $< -o $@
.cpp.pico:
	@set -- ${LIBZELK_CXXFLAGS}; ${LIBKERN_CHECK}; ${LIBZELK_CHECK}; ${LIBZELK_TOOLS}
	${CXX} ${LIBKERN_CPPFLAGS} ${LIBZELK_CXXFLAGS} -c $< -o $@.unprefixed
	@${LIBZELK_TOOLS}; sh ${LIBKERN_DIR}/prefix_symbols.sh rename \
		LIBZELK_SYMBOL_PREFIX "$$LIBKERN_ENV_PREFIX" "$$nm" "$$objcopy" $@.unprefixed $@; \
	status=$$?; rm -f $@.unprefixed; exit $$status
