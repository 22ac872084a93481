#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The tree configured with toolchain files of a user's own, which name the
# machine and this tree's compilers, and nothing else: one that spells the
# processor ppc builds this tree's objects, to the byte; one with the tests
# on and no emulator stops at the configure, naming the setting and the
# emulator that the tests need, before anything is built, and its advice,
# followed in each of its forms, runs the target's programs.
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
	# The advice, followed: in the toolchain file, and on the command line.
	# The emulator that the tree then takes runs a program of the target's
	# that the C library is linked to, as the tests are.
	advice=$(tr -s ' \n' '  ' <"$work/no-emulator.log")
	in_file=$(grep -o 'set(CMAKE_CROSSCOMPILING_EMULATOR [^)]*)' <<<"$advice" | head -n 1)
	on_line=$(grep -o "DCMAKE_CROSSCOMPILING_EMULATOR='[^']*'" <<<"$advice" | head -n 1)
	on_line=${on_line#*=\'} on_line=${on_line%\'}
	cc=() program=$work/hello
	for setting in "${compilers[@]}"; do
		case $setting in
		CMAKE_C_COMPILER=*) cc=("${setting#*=}" "${cc[@]}") ;;
		CMAKE_C_COMPILER_TARGET=*) cc+=("--target=${setting#*=}") ;;
		esac
	done
	printf '#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n' >"$work/hello.c"
	"${cc[@]}" "$work/hello.c" -o "$program" >"$work/hello.log" 2>&1 ||
		fail "the target's C compiler builds no program: $(tail -c 300 "$work/hello.log")"
	for form in file line; do
		toolchain powerpc >"$work/advised-$form.cmake"
		args=()
		if [[ $form == file ]]; then
			echo "$in_file" >>"$work/advised-$form.cmake"
		else
			args=("-DCMAKE_CROSSCOMPILING_EMULATOR=$on_line")
		fi
		if [[ -z $in_file || -z $on_line ]]; then
			fail "tests on, no emulator: the advice names no emulator setting in a file and on the command line"
		else
			# Whether the rest of the configure passes is not the advice's
			# to say: it must get past the emulator, which must run.
			cmake -S "$source_dir" -B "$work/advised-$form" -DZELK_SYMBOL_PREFIX="$prefix" \
				-DCMAKE_TOOLCHAIN_FILE="$work/advised-$form.cmake" "${args[@]}" \
				>"$work/advised-$form.log" 2>&1
			if said "advised-$form" "no CMAKE_CROSSCOMPILING_EMULATOR"; then
				fail "tests on, no emulator: the advice followed in the $form, the configure still stops for the emulator"
				continue
			fi
			# A toolchain file's setting is no cache entry: its words are
			# the advice's own.
			if [[ $form == file ]]; then
				words=${in_file#set(CMAKE_CROSSCOMPILING_EMULATOR }
				read -ra emulator <<<"${words%)}"
			else
				IFS=';' read -ra emulator < <(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' \
					"$work/advised-$form/CMakeCache.txt")
			fi
			ran=$("${emulator[@]}" "$program" 2>&1)
			expect "tests on, no emulator: the advice followed in the $form (${emulator[*]}) runs the target's programs: $ran" \
				test "$ran" = hello
		fi
	done
fi
tally_end
