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
# and that no object names any of the folders. What the configure looked
# for is read from its trace with the folders' paths taken out, so that a
# checkout, a build folder or a scratch folder whose path holds one of the
# tools' names counts for nothing: the copies here lie in a folder named
# after all of them, to show it.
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
# The tests' tools, as the configure's trace names them when it looks for
# them; and the folder of the copies, named after them all.
tools=(FindPython ZelkTesting googletest "import z3" unicorn)
copies="$work/${tools[*]}"
copy "$copies/another-checkout"
copy "$copies/third/checkout"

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
		-DCMAKE_TOOLCHAIN_FILE="$file" -DZELK_SYMBOL_PREFIX="$prefix" "$@" >/dev/null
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

build another-build "$copies/another-checkout" "$toolchain" \
	--trace --trace-redirect="$work/trace.txt"
# shellcheck disable=SC2046 # two paths, without blanks
same "built elsewhere, the configured toolchain file" "$library" "$kernel" $(objects another-build)
# The trace with each folder taken out, as literal text, longest first:
# the copies', this test's, the tree's, its build's and the toolchain file's.
unfoldered() {
	printf '%s\n' "$copies" "$work" "$source_dir" "$build_dir" "$(dirname "$toolchain")" |
		awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- >"$work/folders.txt"
	awk 'NR == FNR { folders[++n] = $0; next }
		{ for (i = 1; i <= n; i++)
			while ((at = index($0, folders[i])) > 0)
				$0 = substr($0, 1, at - 1) "<folder>" substr($0, at + length(folders[i]))
		  print }' "$work/folders.txt" "$1"
}
pattern=$(IFS='|'; echo "${tools[*]}")
looked=$(unfoldered "$work/trace.txt" | grep -E -i -o "$pattern" | sort -u | paste -sd, - || true)
if [[ -z $looked ]]; then
	pass "BUILD_TESTING=OFF: the configure looked for none of the tests' tools"
else
	fail "BUILD_TESTING=OFF: the configure still reached $looked"
fi

build minimal-build "$copies/another-checkout" "$minimal"
# shellcheck disable=SC2046
same "a toolchain file that names only the machine and the compilers" "$library" "$kernel" $(objects minimal-build)

build debug-build "$copies/another-checkout" "$minimal" -DCMAKE_BUILD_TYPE=Debug
build debug-elsewhere "$copies/third/checkout" "$toolchain" -DCMAKE_BUILD_TYPE=Debug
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
