#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Builds with sys/lib/libkern/libkern.mk, the make fragment for kernels
# that build their own sources, as a kernel's makefile does, under GNU make
# and BSD make (bmake): the objects that it builds with no CXXFLAGS are the
# CMake build's to the byte (both read libkern.flags and
# prefix_symbols.sh), a kernel's CXXFLAGS come after its defaults and
# before its code flags, a -g build names neither the build folder nor the
# tree, the kernel's own target stays make's default goal, a change of a
# setting or of the header rebuilds the objects, the prefix that a kernel's
# makefile sets is kept and any value is checked by name, the flags of
# another ABI and the tools of another machine are refused by name with
# nothing left behind, and its kernel form is proved.
#
#   libkern_mk.sh SOURCE_DIR BINARY_DIR PREFIX KERNEL_OBJECT LIBRARY_OBJECT
#                 NM OBJCOPY --cxx CXX... --prove PROOF...
#
# PROOF is the proof's command, to which the object and each method are added.
set -uo pipefail
source_dir=$1 binary_dir=$2 prefix=$3 kernel=$4 library=$5 nm=$6 objcopy=$7
shift 7
cxx=() prove=()
[[ ${1-} == --cxx ]] && shift
while [[ $# -gt 0 && $1 != --prove ]]; do cxx+=("$1"); shift; done
[[ ${1-} == --prove ]] && shift
prove=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch libkern-mk

fragment=$source_dir/sys/lib/libkern/libkern.mk
# A kernel's makefile that includes the fragment and builds both forms, as
# the documents' example does: the include, then the kernel's own target.
include='include ${LIBKERN_SRCTOP}/sys/lib/libkern/libkern.mk'
built() {
	printf '%s\nall: ${LIBKERN_OBJS} ${LIBZELK_OBJS}\n\t@echo kernel linked\n' "$include"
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

# The lists of libkern.flags, as the order test below reads them.
flags_file=$source_dir/sys/lib/libkern/libkern.flags
flags_of() { sed -n "$(printf 's/^%s  *//p;' "$@")" "$flags_file" | paste -sd' ' -; }

# A copy of the sources that the fragment reads, whose header may be
# touched: the rebuild cases' tree.
copy=$work/copy
mkdir -p "$copy/sys/lib" "$copy/common/lib/libc"
cp -R "$source_dir/sys/lib/libkern" "$copy/sys/lib/"
cp -R "$source_dir/common/lib/libc/string" "$copy/common/lib/libc/"

# run DIR MAKE SETTINGS... GOAL...: the kernel's make in DIR, its output in
# DIR/log.
run() {
	local dir=$1 make=$2
	shift 2
	(cd "$dir" && "$make" LIBKERN_SRCTOP="${srctop_of[$dir]-$srctop}" "$@") >"$dir/log" 2>&1
}
declare -A srctop_of=()
# What the folder DIR holds that make left there, but the Makefile and log.
left() { (cd "$1" && ls -A | grep -vx -e Makefile -e log -e libkern.settings | paste -sd' ' -); }

for make in make bmake; do
	if ! command -v "$make" >/dev/null; then
		fail "$make: not installed (tools/install-deps installs it)"
		continue
	fi
	tools=(CXX="${cxx[*]}" NM="$nm" OBJCOPY="$objcopy")

	# The objects of a kernel that gives no CXXFLAGS: given empty, since
	# bmake's own rules give it -g.
	dir=$work/$make/build
	mkdir -p "$dir"
	built >"$dir/Makefile"
	if ! run "$dir" "$make" CXXFLAGS= "${tools[@]}" LIBZELK_SYMBOL_PREFIX="$prefix" all; then
		fail "$make: the fragment's build failed: $(tail -c 600 "$dir/log")"
		continue
	fi
	for form in "kernel strrchr.o $kernel" "library strrchr.pico $library"; do
		read -r name object cmake_object <<<"$form"
		if cmp -s "$dir/$object" "$cmake_object"; then
			pass "$make: the fragment's $name form is the CMake build's, byte for byte"
		else
			fail "$make: the fragment's $name form differs from the CMake build's ($cmake_object)"
		fi
	done

	# The documents' kernel makefile: the include, then the kernel's own
	# target, which a plain make builds, and builds again only when
	# something changed: a setting, the header.
	dir=$work/$make/kernel
	mkdir -p "$dir"
	srctop_of[$dir]=$copy
	printf '%s\nkernel: ${LIBKERN_OBJS} ${LIBZELK_OBJS}\n\t@echo kernel linked; touch kernel\n' \
		"$include" >"$dir/Makefile"
	settings=(CXXFLAGS= "${tools[@]}")
	if run "$dir" "$make" "${settings[@]}" && [[ -f $dir/kernel && -f $dir/strrchr.o ]]; then
		pass "$make: a plain make builds the kernel's own target, with the fragment's objects"
	else
		fail "$make: a plain make does not build the kernel: $(tail -c 400 "$dir/log")"
	fi
	run "$dir" "$make" "${settings[@]}"
	expect "$make: made again with nothing changed, nothing is rebuilt: $(tail -c 300 "$dir/log")" \
		test "$(grep -c -e ' -c ' "$dir/log")" = 0
	# The header, touched a second later (a make that sees whole seconds
	# would not see it otherwise).
	sleep 1.1
	touch "$copy/sys/lib/libkern/libkern.h"
	for change in "the header|" "CXXFLAGS|CXXFLAGS=-O1" "the prefix|LIBZELK_SYMBOL_PREFIX=other_" \
		"LIBZELK_PICFLAGS|LIBZELK_PICFLAGS=-fpic"; do
		IFS='|' read -r what setting <<<"$change"
		run "$dir" "$make" "${settings[@]}" ${setting:+"$setting"}
		settings+=(${setting:+"$setting"})
		expect "$make: a change of $what rebuilds both forms" \
			test "$(grep -c -e ' -c ' "$dir/log")" = 2
	done
	names=$("$nm" --extern-only --portability "$dir/strrchr.pico" | awk '$1 !~ /^_[_A-Z]/ { print $1 }' | sort | paste -sd' ' -)
	expect "$make: the rebuilt library form carries the new prefix: $names" \
		test "$names" = "other_kern_assert other_rindex other_strrchr"

	# A -g build, in the folder that make runs in by default: its paths
	# are given from the build folder and the tree, whose own paths (of
	# this test's scratch folder) it holds none of.
	dir=$work/$make/debug
	mkdir -p "$dir"
	built >"$dir/Makefile"
	if run "$dir" "$make" CXXFLAGS=-g "${tools[@]}" all; then
		for object in strrchr.o strrchr.pico; do
			object=$dir/$object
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
		fail "$make: CXXFLAGS=-g: the build failed: $(tail -c 600 "$dir/log")"
	fi

	# The prefix, as a kernel's makefile sets it before the include (the
	# fragment's default does not replace it), taken by prefix_symbols.sh,
	# whose own rules tests/symbol_prefix.sh checks: each external name
	# that the library form defines or calls carries it. Not set, it is
	# zelkns_. A value that a shell would read as its own syntax is
	# refused by name like any other.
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
		run "$dir" "$make" "${tools[@]}" strrchr.pico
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
		elif [[ $status -ne 0 && -z $(left "$dir") ]] &&
			grep -q -F -- "LIBZELK_SYMBOL_PREFIX must" "$dir/log" &&
			grep -q -F -- "; it is '$given'" "$dir/log"; then
			pass "$what: refused: $(grep -m1 -- "LIBZELK_SYMBOL_PREFIX must" "$dir/log" | cut -c1-100)..."
		else
			fail "$what: not refused by name, or left $(left "$dir") (status $status): $(tail -c 400 "$dir/log")"
		fi
	done <<-'CASES'
		(not set)|taken|the default
		mykern_|taken|another identifier
		k__|refused|reserved in C++: two underscores in a row
		a b|refused|not an identifier: a blank
		my'k_|refused|not an identifier: a quote
		a"`x`;b|refused|not an identifier: a shell's quotes and commands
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
			"${tools[@]}" CXXFLAGS="${kernel_flags[*]}" "$target" 2>&1 |
			sed -e ':a' -e '/\\$/{N; s/\\\n//; ba' -e '}' | grep -E '[[:space:]]-c ' | grep -v libkern_build)
		read -ra before <<<"$(flags_of defaults)"
		read -ra after <<<"$(flags_of code powerpc "$name")"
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

	# What is refused, by name, at build time, leaving nothing behind: the
	# flags of another ABI, whether they come in through CXXFLAGS or are
	# added to the fragment's lists, and a compiler or binutils of another
	# machine, or none (make's own defaults are the host's).
	host_cxx=$(command -v g++ || command -v c++)
	for case in "CXXFLAGS=-msoft-float|strrchr.o|-msoft-float is refused" \
		"CXXFLAGS=-msoft-float|strrchr.pico|-msoft-float is refused" \
		"CXXFLAGS=-mlittle-endian|strrchr.o|-mlittle-endian is refused" \
		"CXXFLAGS=-m64|strrchr.o|-m64 is refused" \
		"CXXFLAGS=-m64|strrchr.pico|-m64 is refused" \
		"LIBZELK_SYMBOL_PREFIX=my'k_|strrchr.pico|; it is 'my'k_'" \
		"LIBKERN_CXXFLAGS+=-msoft-float|strrchr.o|-msoft-float is refused" \
		"LIBZELK_PICFLAGS=-fno-pic|strrchr.pico|LIBZELK_PICFLAGS='-fno-pic' is refused" \
		"CXX=$host_cxx|strrchr.o|CXX is '$host_cxx', a compiler for" \
		"CXX=|strrchr.pico|CXX is '', a compiler for" \
		"OBJCOPY=$(command -v objcopy)|strrchr.pico|OBJCOPY is '$(command -v objcopy)', which does not read" \
		"NM=$(command -v nm)|strrchr.pico|NM is '$(command -v nm)', which does not read"; do
		IFS='|' read -r setting target named <<<"$case"
		refusals=$((${refusals-0} + 1))
		dir=$work/$make/refused-$refusals
		mkdir -p "$dir"
		if [[ $setting == *+=* ]]; then
			{ built; echo "$setting"; } >"$dir/Makefile"
			setting=
		else
			built >"$dir/Makefile"
		fi
		run "$dir" "$make" "${tools[@]}" ${setting:+"$setting"} "$target"
		status=$?
		if [[ $status -ne 0 && -z $(left "$dir") ]] && grep -q -F -- "$named" "$dir/log"; then
			pass "$make: $setting $target: refused: $(grep -m1 -F -- "$named" "$dir/log")"
		else
			fail "$make: $setting $target: not refused by name, or left $(left "$dir") (status $status): $(tail -c 400 "$dir/log")"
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
