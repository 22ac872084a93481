#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The steps of libkern.mk's rules that are more than a command: what a
# kernel's settings must be for the objects, and the library form's
# renaming with the target's binutils. The settings come in the
# environment, which libkern.mk exports (LIBKERN_ENV_CXX, _NM, _OBJCOPY,
# _PREFIX, _PICFLAGS), never in a command's text, so that a value holding a
# quote is refused by name.
#
#   libkern_build.sh check kernel|library FLAGS...
#       exits 0 if the form may be built with CXX and FLAGS (and, for the
#       library form, its binutils); otherwise says why, naming the
#       setting, and exits 1
#   libkern_build.sh rename INPUT OUTPUT
#       OUTPUT is INPUT with the prefix on its external symbols
#       (prefix_symbols.sh); INPUT is removed, whether or not it succeeds
LC_ALL=C
export LC_ALL
here=$(dirname "$0")

refuse() {
	echo "libkern.mk: $*" >&2
	exit 1
}

# The binutils, named nm and objcopy: as set, or the ones that CXX names
# for its target. They must be the target's: they list its object format,
# or are LLVM's, which read every one.
tools() {
	for tool in NM:nm OBJCOPY:objcopy; do
		setting=${tool%:*} name=${tool#*:}
		eval "path=\$LIBKERN_ENV_$setting"
		if [ -z "$path" ]; then
			path=$($LIBKERN_ENV_CXX -print-prog-name="$name")
			case $path in
			/*) ;;
			*) refuse "$setting is not set, and CXX names no $name of its own" \
				"('$path'): give the target's, such as $setting=powerpc-linux-gnu-$name" ;;
			esac
		elif ! { "$path" --help 2>&1 | grep -q elf32-powerpc ||
			"$path" --version 2>&1 | grep -q LLVM; }; then
			refuse "$setting is '$path', which does not read 32-bit PowerPC objects:" \
				"give the target's, such as $setting=powerpc-linux-gnu-$name"
		fi
		eval "$name=\$path"
	done
}

case ${1-} in
check)
	form=$2
	shift 2
	# The objects are of the 32-bit, big-endian, hard-float ABI, by a
	# compiler for 32-bit PowerPC: a flag for another ABI, wherever it
	# stands, is refused by name rather than overridden, and so is a
	# compiler for another machine (make's own default, g++, among them).
	machine=$($LIBKERN_ENV_CXX -dumpmachine 2>/dev/null)
	case $machine in
	powerpc-* | ppc-*) ;;
	*) refuse "CXX is '$LIBKERN_ENV_CXX', a compiler for '$machine': give the target's," \
		"such as CXX=powerpc-linux-gnu-g++ or CXX='clang++ --target=powerpc-linux-gnu'" ;;
	esac
	for flag do
		case $flag in
		-msoft-float | -mno-hard-float | -mfloat-abi=* | -msingle-float | \
			-mlittle | -mlittle-endian | -m64)
			refuse "$flag is refused: the kernel support library is built for the" \
				"32-bit, big-endian, hard-float ABI" ;;
		esac
	done
	# The library form is position-independent, with either size of GOT.
	if [ "$form" = library ]; then
		case $LIBKERN_ENV_PICFLAGS in
		-fpic | -fPIC) ;;
		*) refuse "LIBZELK_PICFLAGS='$LIBKERN_ENV_PICFLAGS' is refused: the library" \
			"form is built with -fpic or -fPIC" ;;
		esac
		tools
	fi ;;
rename)
	input=$2 output=$3
	trap 'rm -f "$input"' EXIT
	tools
	sh "$here/prefix_symbols.sh" rename LIBZELK_SYMBOL_PREFIX "$LIBKERN_ENV_PREFIX" \
		"$nm" "$objcopy" "$input" "$output" ;;
*)
	echo "usage: libkern_build.sh check kernel|library FLAGS... | rename INPUT OUTPUT" >&2
	exit 2 ;;
esac
