#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Holds sys/lib/libkern/libkern.mk, the make fragment for kernels that
# build their own sources, to the build's own rules, under GNU make and BSD
# make (bmake): the sources and the flags that it names are the build's
# (FLAGS_FILE, written from cmake/ZelkLibrary.cmake's lists), the objects
# that it builds are the CMake build's to the byte, and its kernel form is
# proved.
#
#   libkern_mk.sh SOURCE_DIR BINARY_DIR FLAGS_FILE PREFIX KERNEL_OBJECT
#                 LIBRARY_OBJECT NM OBJCOPY --cxx CXX... --prove PROOF...
#
# PROOF is the proof's command, to which the object and each method are added.
set -uo pipefail
source_dir=$1 binary_dir=$2 flags_file=$3 prefix=$4 kernel=$5 library=$6 nm=$7 objcopy=$8
shift 8
cxx=() prove=()
[[ ${1-} == --cxx ]] && shift
while [[ $# -gt 0 && $1 != --prove ]]; do cxx+=("$1"); shift; done
[[ ${1-} == --prove ]] && shift
prove=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch libkern-mk

fragment=$source_dir/sys/lib/libkern/libkern.mk
# Makefiles of a kernel's that include the fragment: one shows what it
# names, a line each as FLAGS_FILE has it; one builds both forms.
include='include ${LIBKERN_SRCTOP}/sys/lib/libkern/libkern.mk'
shown() {
	printf '%s\nshow:\n' "$include"
	local line
	for line in "code LIBKERN_CODE_FLAGS" "kernel LIBKERN_KERNEL_FORM_FLAGS" \
		"library LIBKERN_LIBRARY_FORM_FLAGS" "paths LIBKERN_PATH_FLAGS" \
		"cppflags LIBKERN_CPPFLAGS" "sources LIBKERN_SRCS"; do
		printf "\t@echo '%s \${%s}'\n" "${line% *}" "${line#* }"
	done
}
built() {
	printf '%s\nall: ${LIBKERN_OBJS} ${LIBZELK_OBJS}\n' "$include"
}

# make cannot name a file whose path holds a blank, and a kernel's make
# includes the fragment by its path: the kernels take the tree through a
# path without one. So does this test, through links of its own to the tree
# and to the build folder, whatever their own paths hold.
srctop=$work/src objtop=$work/obj
ln -s "$source_dir" "$srctop"
ln -s "$binary_dir" "$objtop"

# A kernel's make runs on its own, not under the make that runs this test,
# whose settings (GNU make's long options among them) bmake cannot read.
outer_make_cleared

for make in make bmake; do
	if ! command -v "$make" >/dev/null; then
		fail "$make: not installed (tools/install-deps installs it)"
		continue
	fi
	mkdir -p "$work/$make/show" "$work/$make/build"
	shown >"$work/$make/show/Makefile"
	if ! (cd "$work/$make/show" && "$make" -s LIBKERN_SRCTOP="$srctop" \
		LIBKERN_OBJTOP="$objtop" show) >"$work/$make/show.txt" 2>&1; then
		fail "$make: the fragment does not read: $(head -c 400 "$work/$make/show.txt")"
		continue
	fi
	while IFS= read -r line; do
		what=${line%% *}
		line=${line//"$binary_dir"/$objtop}
		line=${line//"$source_dir"/$srctop}
		want=$(echo "$line" | tr -s ' ')
		got=$(grep "^$what " "$work/$make/show.txt" | tr -s ' ' | sed 's/ $//')
		if [[ $got == "$want" ]]; then
			pass "$make: the fragment names the build's $what"
		else
			fail "$make: the fragment's $what: '${got#"$what" }', the build's '${want#"$what" }'"
		fi
	done <"$flags_file"

	built >"$work/$make/build/Makefile"
	if ! (cd "$work/$make/build" && "$make" LIBKERN_SRCTOP="$srctop" \
		CXX="${cxx[*]}" NM="$nm" OBJCOPY="$objcopy" LIBZELK_SYMBOL_PREFIX="$prefix" all) \
		>"$work/$make/build.log" 2>&1; then
		fail "$make: the fragment's build failed: $(tail -c 600 "$work/$make/build.log")"
		continue
	fi
	for form in "kernel strrchr.o $kernel" "library strrchr.pico $library"; do
		read -r name object cmake_object <<<"$form"
		if cmp -s "$work/$make/build/$object" "$cmake_object"; then
			pass "$make: the fragment's $name form is the CMake build's, byte for byte"
		else
			fail "$make: the fragment's $name form differs from the CMake build's ($cmake_object)"
		fi
	done
done

# The kernel form that GNU make built, proved on its own instructions.
object=$work/make/build/strrchr.o
if [[ -f $object ]]; then
	for mode in inductive null body; do
		# One method is a partial run: tools/prove exits 3, and says so last.
		"${prove[@]}" "$object" --method "$mode" >"$work/proof-$mode.log" 2>&1
		status=$?
		if [[ $status == 3 ]] && grep -q "^ok  *$mode: " "$work/proof-$mode.log" &&
			tail -n 1 "$work/proof-$mode.log" | grep -q "^partial: proved $mode only"; then
			pass "the fragment's kernel form: proof $mode: $(grep "^ok  *$mode: " "$work/proof-$mode.log")"
		else
			fail "the fragment's kernel form: proof $mode failed:"
			cat "$work/proof-$mode.log"
		fi
	done
else
	fail "GNU make built no kernel form to prove"
fi
tally_end
