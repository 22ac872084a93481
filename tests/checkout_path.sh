#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The tree copied to a path that holds a blank, a quote and a "$", as a
# user's checkout may: there make builds the objects alone (BUILD_TESTING=
# OFF) and make install installs them. Each step must work, and the objects
# must be this tree's, byte for byte: neither the shell nor make may take
# the path apart or expand what is in it. Then plain make there, with no
# qemu-ppc or meson on PATH, must still build the objects.
#
#   checkout_path.sh SOURCE_DIR COMPILER SYMBOL_PREFIX LIBRARY_OBJECT KERNEL_OBJECT
set -uo pipefail
source_dir=$1 compiler=$2 symbol_prefix=$3 library_object=$4 kernel_object=$5
. "$(dirname "$0")/tally.sh"
tally_scratch path

copy="$work/it's a \$HOME dir/zelk"
mkdir -p "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
build=build/powerpc
# Only the settings given here, none from a make that runs this test.
outer_make_cleared
[[ $compiler == clang ]] && build=build/powerpc-clang

if make -C "$copy" COMPILER="$compiler" BUILD_TESTING=OFF SYMBOL_PREFIX="$symbol_prefix" JOBS=2 >"$work/log" 2>&1; then
	pass "make builds the objects alone in $copy"
	expect "the library form built there is this tree's" cmp -s "$library_object" "$copy/$build/lib/libzelk/strrchr.o"
	expect "the kernel form built there is this tree's" cmp -s "$kernel_object" "$copy/$build/sys/lib/libkern/strrchr.o"
	# make's last line says where the deliverable is, the library form, and
	# where the kernel's own form is.
	said=$(sed -n 's/^make: the deliverable is \([^ ]*\) (.*/\1/p' "$work/log")
	expect "make says where the deliverable is, and it is the library form built there (it said: ${said:-nothing})" \
		cmp -s "$library_object" "$copy/${said:-/nothing}"
	said=$(sed -n "s/^make: the deliverable is .*; the kernel's own form is \([^ ]*\)$/\1/p" "$work/log")
	expect "make says where the kernel's own form is (it said: ${said:-nothing})" \
		cmp -s "$kernel_object" "$copy/${said:-/nothing}"
	stage="$work/stage's \$dir"
	if make -C "$copy" install COMPILER="$compiler" DESTDIR="$stage" prefix=/usr >"$work/log" 2>&1; then
		pass "make install runs in $copy"
		expect "make install from there installs the library form" test -f "$stage/usr/lib/libzelk/strrchr.o"
	else
		fail "make install in $copy:"
		cat "$work/log"
	fi
else
	fail "make in $copy:"
	cat "$work/log"
fi

# Plain make, on a machine without the tests' qemu-ppc and meson (PATH
# holds every command of this one but those): it builds the objects with
# the cross toolchain alone, in a new tree configured without its tests,
# and says so, naming what is missing.
bare=$work/bare-bin
mkdir "$bare"
IFS=: read -ra path_dirs <<<"$PATH"
for d in "${path_dirs[@]}"; do
	for c in "$d"/*; do
		name=${c##*/}
		[[ -x $c && ! -e $bare/$name && $name != qemu-ppc && $name != meson ]] && ln -s "$c" "$bare/$name"
	done
done
rm -rf "${copy:?}/$build"
if PATH=$bare make -C "$copy" COMPILER="$compiler" INSTALL_DEPS=no JOBS=2 >"$work/log" 2>&1; then
	pass "make builds the objects with no qemu-ppc or meson on PATH"
	expect "there, the new tree is configured without its tests" \
		grep -qx 'BUILD_TESTING:BOOL=OFF' "$copy/$build/CMakeCache.txt"
	expect "there, make says so, and names the tools missing" \
		grep -q "without its tests, as BUILD_TESTING=OFF does: their tools are missing (qemu-ppc meson)" "$work/log"
else
	fail "make with no qemu-ppc or meson on PATH:"
	cat "$work/log"
fi
tally_end
