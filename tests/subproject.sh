#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Builds tests/subproject, a project that takes this tree in with
# add_subdirectory() and links zelk::strrchr and zelk::libkern, with the
# toolchain file that the tree was configured with, and runs its programs
# under the emulator. Checks that the subproject's objects are this tree's,
# byte for byte, that it told its parent the version and the prefix, that
# it brought none of its tests along, and that the parent's install
# installs none of its files unless the parent asks (ZELK_INSTALL=ON), and
# then the files that this tree's own install does, to the byte.
#
#   subproject.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE PREFIX VERSION
#                 LIBRARY_OBJECT KERNEL_OBJECT EMULATOR...
set -uo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 prefix=$4 version=$5 library=$6 kernel=$7
shift 7
emulator=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch subproject

# The folders that this tree installs into, as it was configured with them,
# for the parent too, so that the two installs may be compared.
folders=()
for folder in LIBDIR INCLUDEDIR MANDIR DOCDIR; do
	value=$(sed -n "s/^CMAKE_INSTALL_$folder:[A-Z]*=//p" "$build_dir/CMakeCache.txt")
	[[ -n $value ]] && folders+=("-DCMAKE_INSTALL_$folder=$value")
done
build=$work/build
if ! cmake -S "$source_dir/tests/subproject" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
	-DZELK_SOURCE_DIR="$source_dir" -DZELK_SYMBOL_PREFIX="$prefix" "${folders[@]}" >"$work/configure.log" 2>&1 ||
	! cmake --build "$build" --target app kernel >"$work/build.log" 2>&1; then
	cat "$work/configure.log" "$work/build.log" 2>/dev/null | tail -n 30
	exit 1
fi
pass "a project that takes the tree in with add_subdirectory() builds, linking zelk::strrchr and zelk::libkern"

for form in "library lib/libzelk $library" "kernel sys/lib/libkern $kernel"; do
	read -r name folder object <<<"$form"
	if cmp -s "$build/zelk/$folder/strrchr.o" "$object"; then
		pass "the subproject's $name form is this tree's, byte for byte"
	else
		fail "the subproject's $name form differs from this tree's ($object)"
	fi
done

told=$(cat "$build/zelk.txt")
if [[ $told == "version $version"$'\n'"prefix $prefix" ]]; then
	pass "the subproject told its parent version $version and prefix $prefix"
else
	fail "the subproject told its parent: $told"
fi
if [[ ! -e $build/zelk/tests && ! -e $build/zelk/CTestTestfile.cmake ]]; then
	pass "the subproject brought none of its tests"
else
	fail "the subproject configured its tests in its parent's build"
fi

# The parent's install: none of the tree's files, then, asked for with
# ZELK_INSTALL=ON, the tree's own install's.
DESTDIR="$work/parent" cmake --install "$build" --prefix /opt/zelk >"$work/install.log" 2>&1 ||
	cat "$work/install.log"
installed=$(find "$work/parent" ! -type d 2>/dev/null)
expect "the parent's install installs none of the tree's files, but installed:
$installed" test -z "$installed"
DESTDIR="$work/own" cmake --install "$build_dir" --prefix /opt/zelk >/dev/null
if cmake -S "$source_dir/tests/subproject" -B "$build" -DZELK_INSTALL=ON >>"$work/configure.log" 2>&1 &&
	cmake --build "$build" >>"$work/build.log" 2>&1 &&
	DESTDIR="$work/asked" cmake --install "$build" --prefix /opt/zelk >"$work/install.log" 2>&1; then
	expect "with ZELK_INSTALL=ON, the parent's install installs the tree's own install's files" \
		diff -r "$work/own" "$work/asked"
else
	tail -n 30 "$work/configure.log" "$work/build.log" "$work/install.log"
	fail "with ZELK_INSTALL=ON, the parent configures and installs"
fi

got=$(cd "$build" && "${emulator[@]}" ./app 2>&1)
want="name libzelk.a
extension .a
length 18
kernel assertion \"p != ((void *)0)\" failed: file \"common/lib/libc/string/strrchr.cpp\", line 55 
null gives null
version $version"
if [[ $got == "$want" ]]; then
	pass "app, through zelk::strrchr, prints what it should"
else
	fail "app printed:"$'\n'"$got"$'\n'"instead of:"$'\n'"$want"
fi

(cd "$build" && "${emulator[@]}" ./kernel)
status=$?
if [[ $status -eq 0 ]]; then
	pass "kernel, through zelk::libkern, finds what it should"
else
	fail "kernel exited with $status (1: a wrong result, 2: kern_assert called)"
fi
tally_end
