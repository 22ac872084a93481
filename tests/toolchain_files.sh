#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The tree configured with toolchain files of a user's own, which name the
# machine and this tree's compilers, and nothing else: one that spells the
# processor ppc builds this tree's objects, to the byte; one with the tests
# on and no emulator stops at the configure, naming the setting and the
# emulator that the tests need, before anything is built.
#
#   toolchain_files.sh SOURCE_DIR PREFIX LIBRARY_OBJECT KERNEL_OBJECT SETTING=VALUE...
#
# The settings are the compilers as the tree was configured with them, as
# reproducible_object.sh takes them.
set -uo pipefail
source_dir=$1 prefix=$2 library=$3 kernel=$4
shift 4
compilers=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch toolchain

# toolchain PROCESSOR: a file that names the machine and the compilers.
toolchain() {
	echo "set(CMAKE_SYSTEM_NAME Linux)"
	echo "set(CMAKE_SYSTEM_PROCESSOR $1)"
	for setting in "${compilers[@]}"; do
		echo "set(${setting%%=*} \"${setting#*=}\")"
	done
}
configure() { # configure NAME PROCESSOR CMAKE_ARGS...
	toolchain "$2" >"$work/$1.cmake"
	cmake -S "$source_dir" -B "$work/$1" -DCMAKE_TOOLCHAIN_FILE="$work/$1.cmake" \
		-DZELK_SYMBOL_PREFIX="$prefix" "${@:3}" >"$work/$1.log" 2>&1
}

if configure ppc ppc -DBUILD_TESTING=OFF &&
	cmake --build "$work/ppc" --target libzelk_strrchr libkern_strrchr >>"$work/ppc.log" 2>&1; then
	expect "CMAKE_SYSTEM_PROCESSOR ppc: the library form is this tree's" \
		cmp -s "$library" "$work/ppc/lib/libzelk/strrchr.o"
	expect "CMAKE_SYSTEM_PROCESSOR ppc: the kernel form is this tree's" \
		cmp -s "$kernel" "$work/ppc/sys/lib/libkern/strrchr.o"
else
	tail -n 20 "$work/ppc.log"
	fail "CMAKE_SYSTEM_PROCESSOR ppc: the tree configures and builds its objects"
fi

# cmake wraps its messages' lines: the words are read with the lines joined.
said() { tr -s ' \n' '  ' <"$work/$1.log" | grep -qF -- "$2"; }
if configure no-emulator powerpc -DBUILD_TESTING=ON; then
	fail "tests on, no emulator: the configure passes"
else
	for word in "no CMAKE_CROSSCOMPILING_EMULATOR" "under qemu-ppc"; do
		expect "tests on, no emulator: the configure stops, saying '$word'" said no-emulator "$word"
	done
fi
tally_end
