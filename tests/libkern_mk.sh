#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Holds sys/lib/libkern/libkern.mk, the make fragment for kernels that
# build their own sources, to the build's own rules, under GNU make and BSD
# make (bmake): the sources and the flags that it names are the build's
# (FLAGS_FILE, written from cmake/ZelkLibrary.cmake's lists), the objects
# that it builds with no CXXFLAGS are the CMake build's to the byte, a
# kernel's CXXFLAGS come after its defaults and before its code flags, a
# -g build names neither the build folder nor the tree, the prefix that a
# kernel's makefile sets is kept and held to the build's rules, the flags
# of another ABI are refused by name, and its kernel form is proved.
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
	for line in "defaults LIBKERN_DEFAULT_FLAGS" "code LIBKERN_CODE_FLAGS" \
		"kernel LIBKERN_KERNEL_FORM_FLAGS" \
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

# The place of the word $1 in the array words, or -1.
place() {
	local i
	for i in "${!words[@]}"; do [[ ${words[i]} == "$1" ]] && { echo "$i"; return; }; done
	echo -1
}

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
		line=${line//"$binary_dir"/$objtop}
		line=${line//"$source_dir"/$srctop}
		if [[ $line == "code "* ]]; then
			# The build's code flags are the fragment's defaults, which
			# the kernel's flags may change (the level and the
			# warnings), and the code flags, which hold after them.
			read -ra words <<<"${line#code }"
			defaults=(defaults) code=(code)
			for word in "${words[@]}"; do
				if [[ $word == -[OW]* ]]; then defaults+=("$word"); else code+=("$word"); fi
			done
			lines=("${defaults[*]}" "${code[*]}")
		else
			lines=("$line")
		fi
		for line in "${lines[@]}"; do
			what=${line%% *}
			want=$(echo "$line" | tr -s ' ')
			got=$(grep "^$what " "$work/$make/show.txt" | tr -s ' ' | sed 's/ $//')
			if [[ $got == "$want" ]]; then
				pass "$make: the fragment names the build's $what"
			else
				fail "$make: the fragment's $what: '${got#"$what" }', the build's '${want#"$what" }'"
			fi
		done
	done <"$flags_file"

	# The objects of a kernel that gives no CXXFLAGS: given empty, since
	# bmake's own rules give it -g.
	built >"$work/$make/build/Makefile"
	if ! (cd "$work/$make/build" && "$make" LIBKERN_SRCTOP="$srctop" CXXFLAGS= \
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

	# A -g build, in the folder that make runs in by default: its paths
	# are given from the build folder and the tree, whose own paths (of
	# this test's scratch folder) it holds none of.
	mkdir -p "$work/$make/debug"
	built >"$work/$make/debug/Makefile"
	if (cd "$work/$make/debug" && "$make" LIBKERN_SRCTOP="$srctop" CXXFLAGS=-g \
		CXX="${cxx[*]}" NM="$nm" OBJCOPY="$objcopy" all) >"$work/$make/debug.log" 2>&1; then
		for object in strrchr.o strrchr.pico; do
			object=$work/$make/debug/$object
			named=$(grep -a -o -F -e "$work" -e "$(realpath "$work")" -e "$source_dir" \
				-e "$binary_dir" "$object" | sort -u | paste -sd' ' -)
			if ! grep -q -a -F .debug_info "$object"; then
				fail "$make: CXXFLAGS=-g: ${object##*/} has no debugging information"
			elif [[ -n $named ]]; then
				fail "$make: CXXFLAGS=-g: ${object##*/} names the folders $named"
			else
				pass "$make: CXXFLAGS=-g: ${object##*/} names neither the build folder nor the tree"
			fi
		done
	else
		fail "$make: CXXFLAGS=-g: the build failed: $(tail -c 600 "$work/$make/debug.log")"
	fi

	# The prefix, as a kernel's makefile sets it before the include (the
	# fragment's default does not replace it), taken by the rules of the
	# CMake build's SYMBOL_PREFIX: each external name the library form
	# defines or calls carries it, but the names reserved to the
	# implementation. Not set, it is zelkns_.
	prefix_case=0
	while IFS='|' read -r given want why; do
		prefix_case=$((prefix_case + 1))
		dir=$work/$make/prefix-$prefix_case
		mkdir -p "$dir"
		if [[ $given == "(not set)" ]]; then
			built >"$dir/Makefile"
			given=zelkns_
		else
			{ echo "LIBZELK_SYMBOL_PREFIX = $given"; built; } >"$dir/Makefile"
		fi
		(cd "$dir" && "$make" LIBKERN_SRCTOP="$srctop" CXX="${cxx[*]}" NM="$nm" \
			OBJCOPY="$objcopy" strrchr.pico) >"$dir/log" 2>&1
		status=$?
		what="$make: LIBZELK_SYMBOL_PREFIX='$given' ($why)"
		if [[ $want == taken ]]; then
			names=$("$nm" --extern-only --portability "$dir/strrchr.pico" 2>&1 | awk '{ print $1 }' | sort | paste -sd' ' -)
			if [[ $status -ne 0 ]]; then
				fail "$what: refused, expected taken: $(tail -c 400 "$dir/log")"
			elif [[ $names != "${given}kern_assert ${given}rindex ${given}strrchr" ]]; then
				fail "$what: the library form's names are $names"
			else
				pass "$what: taken: $names"
			fi
		elif [[ $status -ne 0 && ! -e $dir/strrchr.pico ]] &&
			grep -q -- "LIBZELK_SYMBOL_PREFIX must.*; it is '$given'$" "$dir/log"; then
			pass "$what: refused: $(grep -m1 -- "LIBZELK_SYMBOL_PREFIX must" "$dir/log" | cut -c1-100)..."
		else
			fail "$what: not refused by name (status $status): $(tail -c 400 "$dir/log")"
		fi
	done <<-'CASES'
		(not set)|taken|the default
		mykern_|taken|another identifier
		k|taken|one letter
		_k9_|taken|an underscore and a small letter first
		|refused|empty
		__|refused|reserved: two underscores first
		__k_|refused|reserved: two underscores first
		_K|refused|reserved: an underscore and a capital first
		k__|refused|reserved in C++: two underscores in a row
		9bad|refused|not an identifier: a digit first
		a-b|refused|not an identifier: a dash
		a b|refused|not an identifier: a blank
	CASES

	# The kernel's own flags, in each form's command: after the defaults,
	# so that its level and warnings count, and before the code flags and
	# the form's, which hold whatever it gives.
	kernel_flags=(-O1 -g -Wshadow -mcpu=7450 -maltivec -fpic)
	mkdir -p "$work/$make/flags"
	built >"$work/$make/flags/Makefile"
	for form in "kernel strrchr.o" "library strrchr.pico"; do
		read -r name target <<<"$form"
		read -ra words < <(cd "$work/$make/flags" && "$make" -n LIBKERN_SRCTOP="$srctop" \
			CXX=c++ CXXFLAGS="${kernel_flags[*]}" "$target" 2>&1 |
			sed -e ':a' -e '/\\$/{N; s/\\\n//; ba' -e '}' | grep -E '[[:space:]]-c ')
		read -ra before <<<"$(sed -n 's/^defaults //p' "$work/$make/show.txt")"
		read -ra after <<<"$(sed -n "s/^code //p; s/^$name //p" "$work/$make/show.txt")"
		# Each word's place in the command, -1 if absent; every list
		# must stand wholly before the next.
		order=() missing=""
		for list in before kernel_flags after; do
			each="$list[@]"
			for word in "${!each}"; do
				at=$(place "$word")
				[[ $at -lt 0 ]] && missing+=" $word"
				order+=("$list $at")
			done
		done
		ordered=$(printf '%s\n' "${order[@]}" | awk '
			{ rank = ($1 == "before") ? 0 : ($1 == "kernel_flags") ? 1 : 2 }
			rank > 0 { for (r = 0; r < rank; r++) if (last[r] > $2) bad = 1 }
			$2 > last[rank] { last[rank] = $2 }
			END { print bad ? "no" : "yes" }')
		if [[ -z $missing && $ordered == yes ]]; then
			pass "$make: the $name form's command has CXXFLAGS after the defaults, before the code flags"
		else
			fail "$make: the $name form's command: ${missing:+lacks$missing; }${words[*]}"
		fi
	done

	# The flags of another ABI, refused by name at build time, whether
	# they come in through CXXFLAGS or are added to the fragment's lists.
	for case in "CXXFLAGS=-msoft-float strrchr.o -msoft-float" \
		"CXXFLAGS=-msoft-float strrchr.pico -msoft-float" \
		"CXXFLAGS=-mlittle-endian strrchr.o -mlittle-endian" \
		"LIBKERN_CXXFLAGS+=-msoft-float strrchr.o -msoft-float" \
		"LIBZELK_PICFLAGS=-fno-pic strrchr.pico LIBZELK_PICFLAGS='-fno-pic'"; do
		read -r setting target named <<<"$case"
		refusals=$((${refusals-0} + 1))
		dir=$work/$make/refused-$refusals
		mkdir -p "$dir"
		if [[ $setting == *+=* ]]; then
			{ built; echo "$setting"; } >"$dir/Makefile"
			setting=
		else
			built >"$dir/Makefile"
		fi
		(cd "$dir" && "$make" LIBKERN_SRCTOP="$srctop" CXX="${cxx[*]}" NM="$nm" \
			OBJCOPY="$objcopy" ${setting:+"$setting"} "$target") >"$dir/log" 2>&1
		status=$?
		if [[ $status -ne 0 && ! -e $dir/$target ]] && grep -q -- "$named is refused" "$dir/log"; then
			pass "$make: $case: refused: $(grep -m1 -- "$named is refused" "$dir/log")"
		else
			fail "$make: $case: not refused by name (status $status): $(tail -c 400 "$dir/log")"
		fi
	done
done

# The kernel form that GNU make built, proved on its own instructions.
object=$work/make/build/strrchr.o
if [[ -f $object ]]; then
	# One method is a partial run: tools/prove exits its partial status
	# (tools/ppc/status.py), and says so last.
	partial=$(python3 "$source_dir/tools/ppc/status.py" partial)
	for mode in inductive null body; do
		"${prove[@]}" "$object" --method "$mode" >"$work/proof-$mode.log" 2>&1
		status=$?
		if [[ -n $partial && $status == "$partial" ]] && grep -q "^ok  *$mode: " "$work/proof-$mode.log" &&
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
