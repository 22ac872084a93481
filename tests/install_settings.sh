#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The install folders as a packager gives them, in a copy of the tree:
# make builds the objects alone there (BUILD_TESTING=OFF), and its
# configure warns of nothing; then each row of the table installs the copy
# with a libdir into a DESTDIR of its own. Each install must stay inside
# the prefix and the libdir, as given, and there pkg-config's files must
# send the linker (-L) and the compiler (-I) to the folders that hold the
# archives and the headers, as plain paths (none with a "." or ".." in it),
# read as they are, with --define-prefix and with the stage as the sysroot;
# and give the tree's prefix as symbol_prefix, which a caller's program
# reads to name the routine: it is built from the sysroot's answers alone
# and run on the target.
#
#   install_settings.sh SOURCE_DIR COMPILER SYMBOL_PREFIX CC [CC_ARGS...] -- EMULATOR...
#
# COMPILER is the Makefile's for this tree, CC the C compiler that it was
# configured with, its target and the flags of every compile and link.
set -uo pipefail
source_dir=$1 compiler=$2 symbol_prefix=$3
shift 3
cc=()
while [[ $# -gt 0 && $1 != -- ]]; do cc+=("$1"); shift; done
shift
emulator=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch install
copy=$work/zelk
mkdir "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
build=build/powerpc
[[ $compiler == clang ]] && build=build/powerpc-clang
# Only the settings given here, none from a make that runs this test.
outer_make_cleared

if ! make -C "$copy" COMPILER="$compiler" BUILD_TESTING=OFF SYMBOL_PREFIX="$symbol_prefix" \
	JOBS=2 >"$work/make.log" 2>&1; then
	cat "$work/make.log"
	fail "make BUILD_TESTING=OFF builds the objects alone"
	tally_end
	exit
fi
warned=$(grep -A4 -i warning "$work/make.log")
expect "make BUILD_TESTING=OFF configures without a warning, but:
$warned" test -z "$warned"

# The install of each row: make install with its settings, or the tree
# configured by cmake with CMAKE_INSTALL_LIBDIR and installed under the
# prefix, as a packager's cmake run does.
install_with() { # install_with HOW PREFIX LIBDIR STAGE
	case $1 in
	make) make -C "$copy" install COMPILER="$compiler" DESTDIR="$4" prefix="$2" libdir="$3" ;;
	cmake) cmake "$copy/$build" -DCMAKE_INSTALL_LIBDIR="$3" &&
		DESTDIR="$4" cmake --install "$copy/$build" --prefix "$2" ;;
	esac
}
# how, prefix, libdir (each as given; the libdir under the prefix or not)
# (a libdir written out in full under the prefix is installed_tree's case)
rows="make /opt/zelk /usr/lib/powerpc-linux-gnu
cmake /usr /usr/lib/powerpc-linux-gnu
cmake /usr lib/powerpc-linux-gnu
cmake /opt/zelk lib32"
row=0
while read -r how prefix libdir; do
	row=$((row + 1))
	stage=$work/stage$row
	what="$how install, prefix $prefix, libdir $libdir"
	if ! install_with "$how" "$prefix" "$libdir" "$stage" >"$work/install.log" 2>&1; then
		cat "$work/install.log"
		fail "$what: it installs"
		continue
	fi
	[[ $libdir == /* ]] || libdir=$prefix/$libdir
	outside=$(find "$stage" ! -type d | grep -v -e "^$stage$prefix/" -e "^$stage$libdir/")
	expect "$what: every file inside the prefix or the libdir, but:
$outside" test -z "$outside"
	expect "$what: the library form in the libdir" test -f "$stage$libdir/libzelk/strrchr.o"
	# pkg-config's answer, without the blank that it ends with, and with
	# the folders that it would leave out as the host's own (/usr/include),
	# read as it stands (plain), with --define-prefix, or with the stage as
	# the sysroot.
	pc() { # pc MODE ARGS...
		local mode=$1 env=(env -u PKG_CONFIG_PATH -u PKG_CONFIG_SYSROOT_DIR) args=()
		shift
		case $mode in
		define-prefix) args=(--define-prefix) ;;
		sysroot) env+=(PKG_CONFIG_SYSROOT_DIR="$stage") ;;
		esac
		"${env[@]}" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 \
			PKG_CONFIG_LIBDIR="$stage$libdir/pkgconfig" pkg-config "${args[@]}" "$@" |
			{ read -r answer; echo "$answer"; }
	}
	# Each answer: the install's folder, or the staged one (with the
	# sysroot, the staged one alone; with --define-prefix, the staged one
	# where pkg-config can find the prefix from the file's folder).
	for mode in plain define-prefix sysroot; do
		for form in "zelk --libs-only-L -L $libdir/libzelk" "libkern --libs-only-L -L $libdir/libkern" \
			"zelk --cflags-only-I -I $prefix/include" "libkern --cflags-only-I -I $prefix/include/libkern"; do
			read -r package option flag folder <<<"$form"
			given=$(pc "$mode" "$option" "$package")
			want=("$flag$stage$folder")
			[[ $mode == sysroot ]] || want+=("$flag$folder")
			right=no
			for path in "${want[@]}"; do [[ $given == "$path" ]] && right=yes; done
			expect "$what: pkg-config ($mode) gives $package's $flag as ${want[*]} (it gives '$given')" \
				test $right = yes
		done
	done
	read_prefix=$(pc plain --variable=symbol_prefix zelk)
	expect "$what: zelk.pc's symbol_prefix is the tree's, $symbol_prefix (it is '$read_prefix')" \
		test "$read_prefix" = "$symbol_prefix"
	# A caller's program, named and built by pkg-config's answers alone.
	include=$(pc sysroot --cflags-only-I zelk) archives=$(pc sysroot --libs-only-L zelk)
	rm -f "$work/app"
	if "${cc[@]}" -std=c99 -Wall -Werror -DSYMBOL_PREFIX="$read_prefix" \
		"$include" -o "$work/app" "$source_dir/tests/subproject/app.c" \
		"$archives" $(pc plain --libs-only-l zelk) >"$work/cc.log" 2>&1; then
		ran=$("${emulator[@]}" "$work/app" 2>&1 | head -n 1)
		expect "$what: a caller's program built from pkg-config's answers runs ('$ran')" \
			test "$ran" = "name libzelk.a"
	else
		cat "$work/cc.log"
		fail "$what: a caller's program builds from pkg-config's answers"
	fi
done <<<"$rows"
tally_end
