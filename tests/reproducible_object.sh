#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Builds the objects once more from copies of the sources in other folders,
# into build folders of other names, and checks what makes them what they
# are, and nothing else:
#
#  - with the toolchain file that the tree was configured with, the same
#    objects to the byte, whose configure looked for none of the tests'
#    tools (googletest, Python, z3, unicorn): the objects alone need only
#    the cross toolchain;
#  - with a toolchain file of this test's own that names the same compilers
#    and the machine, and nothing else, the same objects to the byte: the
#    flags and the binutils are the build's, not the toolchain file's;
#  - built with -g in two places, by the two toolchain files, the same
#    objects to the byte: the debugging information names neither the
#    checkout nor the build folder;
#
# and that no object names any of the folders.
#
#   reproducible_object.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE PREFIX
#                          LIBRARY_OBJECT KERNEL_OBJECT SETTING=VALUE...
#
# The settings are the compilers as the tree was configured with them
# (CMAKE_C_COMPILER=..., CMAKE_CXX_COMPILER=..., and for clang
# CMAKE_C_COMPILER_TARGET=... and CMAKE_CXX_COMPILER_TARGET=...).
set -euo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 prefix=$4 library=$5 kernel=$6
shift 6
compilers=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch elsewhere

# What the objects are built from: the build's files and the library's
# sources.
copy() {
	mkdir -p "$1"
	cp -R "$source_dir"/{CMakeLists.txt,cmake,common,sys,lib,man} "$1"/
}
copy "$work/another-checkout"
copy "$work/third/checkout"

# The machine and the compilers, and nothing else.
minimal=$work/minimal-toolchain.cmake
{
	echo "set(CMAKE_SYSTEM_NAME Linux)"
	echo "set(CMAKE_SYSTEM_PROCESSOR powerpc)"
	for setting in "${compilers[@]}"; do
		echo "set(${setting%%=*} \"${setting#*=}\")"
	done
} >"$minimal"

# build NAME CHECKOUT TOOLCHAIN [CMAKE_ARGS...]: both objects into
# $work/NAME.
build() {
	local name=$1 checkout=$2 file=$3
	shift 3
	cmake -S "$checkout" -B "$work/$name" -DBUILD_TESTING=OFF \
		-DCMAKE_TOOLCHAIN_FILE="$file" -DSYMBOL_PREFIX="$prefix" "$@" >/dev/null
	cmake --build "$work/$name" --target libzelk_strrchr libkern_strrchr >/dev/null
}
objects() { echo "$work/$1/lib/libzelk/strrchr.o" "$work/$1/sys/lib/libkern/strrchr.o"; }
# same WHAT NAME A_LIBRARY A_KERNEL B_LIBRARY B_KERNEL
same() {
	local what=$1
	if cmp -s "$2" "$4" && cmp -s "$3" "$5"; then
		pass "$what: the same objects"
	else
		fail "$what: the objects differ ($2, $3 and $4, $5)"
		cmp "$2" "$4" || true
		cmp "$3" "$5" || true
	fi
}

build another-build "$work/another-checkout" "$toolchain" \
	--trace --trace-redirect="$work/trace.txt"
# shellcheck disable=SC2046 # two paths, without blanks
same "built elsewhere, the configured toolchain file" "$library" "$kernel" $(objects another-build)
looked=$(grep -E -i -o 'FindPython|ZelkTesting|googletest|import z3|unicorn' "$work/trace.txt" | sort -u | paste -sd, - || true)
if [[ -z $looked ]]; then
	pass "BUILD_TESTING=OFF: the configure looked for none of the tests' tools"
else
	fail "BUILD_TESTING=OFF: the configure still reached $looked"
fi

build minimal-build "$work/another-checkout" "$minimal"
# shellcheck disable=SC2046
same "a toolchain file that names only the machine and the compilers" "$library" "$kernel" $(objects minimal-build)

build debug-build "$work/another-checkout" "$minimal" -DCMAKE_BUILD_TYPE=Debug
build debug-elsewhere "$work/third/checkout" "$toolchain" -DCMAKE_BUILD_TYPE=Debug
debug=($(objects debug-build))
if "$(sed -n 's/^ZELK_READELF:FILEPATH=//p' "$work/debug-build/CMakeCache.txt")" -S "${debug[0]}" | grep -q '\.debug_info'; then
	pass "-g: the objects carry debugging information"
else
	fail "-g: the objects carry no debugging information, so this checks nothing"
fi
# shellcheck disable=SC2046
same "-g, in two places, by the two toolchain files" "${debug[@]}" $(objects debug-elsewhere)

for o in "$library" "$kernel" $(objects another-build) $(objects minimal-build) \
	"${debug[@]}" $(objects debug-elsewhere); do
	named=""
	for dir in "$source_dir" "$build_dir" "$work"; do
		if grep -q -F -- "$dir" "$o"; then
			named+=" $dir"
		fi
	done
	if [[ -z $named ]]; then
		pass "${o#"$work"/} names no folder"
	else
		fail "${o#"$work"/} names the folders$named"
	fi
done
tally_end
