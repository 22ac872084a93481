#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Builds tests/subproject, a project that takes this tree in with
# add_subdirectory() and links zelk::strrchr and zelk::libkern, with the
# toolchain file that the tree was configured with, and runs its programs
# under the emulator. The subproject is given a prefix other than this
# tree's, so that a rule that holds the default one shows. Checks that the
# subproject's objects are this tree's, byte for byte (the library form's
# renamed for its own prefix by the tree's own rule), that it told its
# parent the version and the prefix, that it brought none of its tests
# along, that the parent's install installs none of its files unless the
# parent asks (ZELK_INSTALL=ON), and then, given this tree's prefix, the
# files that this tree's own install does, to the byte; and that a parent
# project for another processor is refused by name, as the installed
# package refuses it.
#
#   subproject.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE PREFIX VERSION
#                 LIBRARY_OBJECT UNPREFIXED_OBJECT NM OBJCOPY KERNEL_OBJECT
#                 EMULATOR...
set -uo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 prefix=$4 version=$5 library=$6 unprefixed=$7
nm=$8 objcopy=$9 kernel=${10}
shift 10
emulator=("$@")
# The subproject's prefix: not the tree's.
own_prefix=$prefix prefix=sub_
[[ $own_prefix == "$prefix" ]] && prefix=subp_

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

# This tree's library form, renamed for the subproject's prefix.
library=$work/library.o
sh "$source_dir/sys/lib/libkern/prefix_symbols.sh" rename PREFIX "$prefix" "$nm" "$objcopy" \
	"$unprefixed" "$library" || fail "the tree's object, renamed for $prefix: failed"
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
if cmake -S "$source_dir/tests/subproject" -B "$build" -DZELK_INSTALL=ON \
	-DZELK_SYMBOL_PREFIX="$own_prefix" >>"$work/configure.log" 2>&1 &&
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

# A parent project for the host's processor: refused by name at configure
# time, not built with the host's objects.
if cmake -S "$source_dir/tests/subproject" -B "$work/host" -DZELK_SOURCE_DIR="$source_dir" \
	>"$work/host.log" 2>&1; then
	fail "a parent project for $(uname -m), with no toolchain file, configures"
elif tr -s ' \n' '  ' <"$work/host.log" |
	grep -q "zelk's objects are for 32-bit big-endian PowerPC.*CMAKE_SYSTEM_PROCESSOR is '$(uname -m)'"; then
	pass "a parent project for $(uname -m) is refused by name"
else
	fail "a parent project for $(uname -m) is refused, but not by name: $(tail -c 400 "$work/host.log")"
fi
tally_end
