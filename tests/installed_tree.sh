#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Installs the build into a DESTDIR and a prefix that both hold blanks, in
# the two ways its users do: through cmake --install, and through the
# Makefile's make install, the command the README gives (so that its
# quoting is exercised too). Each install is checked: the files that
# callers are promised and nothing else, the objects as built, the modes
# (files 0644, folders 0755), every function each header declares named
# by the object's symbols and every symbol declared, and no trace of the
# folders that the tree was built in. make uninstall must then leave the
# make install's DESTDIR empty, and, with no DESTDIR, the prefix empty and
# the empty folders above it in place. Then make install of a copy of the tree is
# given a docdir and a libdir under the prefix, which it must honour. Last,
# a tree configured with an absolute libdir outside the prefix is installed
# under a prefix given only to the install, as make install gives it: its
# packages, pkg-config's and CMake's, must send callers to that prefix's
# headers.
#
#   installed_tree.sh SOURCE_DIR BUILD_DIR LIBRARY_OBJECT KERNEL_OBJECT
set -euo pipefail
source_dir=$1 build_dir=$2 library_object=$3 kernel_object=$4

. "$(dirname "$0")/tally.sh"
tally_scratch installed
prefix="/opt/z elk"
# The modes checked are those of an install under the usual umask.
umask 022

# The tree's settings as it was configured with them: the symbol prefix,
# the target's nm, and the folders (make's libdir, includedir), each under
# the prefix unless absolute.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
symbol_prefix=$(cached ZELK_SYMBOL_PREFIX)
nm=$(cached ZELK_NM)
nm=${nm:-$(cached CMAKE_NM)}
under_prefix() { if [[ $1 == /* ]]; then echo "$1"; else echo "$prefix/$1"; fi; }
libdir=$(under_prefix "$(cached CMAKE_INSTALL_LIBDIR)")
includedir=$(under_prefix "$(cached CMAKE_INSTALL_INCLUDEDIR)")
mandir=$(under_prefix "$(c=$(cached CMAKE_INSTALL_MANDIR); echo "${c:-share/man}")")
docdir=$(under_prefix "$(c=$(cached CMAKE_INSTALL_DOCDIR); echo "${c:-share/doc/zelk}")")
# The files that an install puts in LIBDIR, INCLUDEDIR, MANDIR and DOCDIR.
want_files() {
	local libdir=$1 includedir=$2 mandir=$3 docdir=$4
	LC_ALL=C sort <<EOF
$docdir/LICENSE
$docdir/NEWS.md
$mandir/man3/${symbol_prefix}rindex.3
$mandir/man3/${symbol_prefix}strrchr.3
$mandir/man9/rindex.9
$mandir/man9/strrchr.9
$libdir/libkern/libkern.a
$libdir/libzelk/libzelk.a
$libdir/pkgconfig/libkern.pc
$libdir/pkgconfig/zelk.pc
$includedir/libkern/libkern.h
$includedir/libzelk/libkern.h
$libdir/cmake/zelk/zelkConfig.cmake
$libdir/cmake/zelk/zelkConfigVersion.cmake
$libdir/libkern/strrchr.o
$libdir/libzelk/strrchr.o
EOF
}
want=$(want_files "$libdir" "$includedir" "$mandir" "$docdir")

# The function names that HEADER (as included, from INCLUDE_DIR) declares,
# as the compiler reads them, one a line; and the external symbols, defined
# or referenced, of OBJECT.
declared() {
	printf '#include <%s>\n' "$2" >"$work/declared.c"
	gcc -std=c99 -fsyntax-only -aux-info "$work/declared.aux" -I"$1" "$work/declared.c" &&
		sed -n 's/^.*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\) (.*$/\1/p' "$work/declared.aux" | LC_ALL=C sort
}
symbols() { "$nm" --extern-only --portability "$1" | cut -d' ' -f1 | LC_ALL=C sort; }
# Every name HEADER declares, and only those, is a symbol of OBJECT, and
# each carries PREFIX.
header_matches() { # header_matches STAGE HEADER OBJECT PREFIX
	local names
	names=$(declared "$1$includedir" "$2") || return 1
	[[ -n $names && $names == "$(symbols "$3")" ]] || {
		echo "$2 declares: $(echo $names); the object's symbols: $(echo $(symbols "$3"))"
		return 1
	}
	[[ -z $(grep -v "^$4" <<<"$names") ]] || { echo "$2 declares names without the prefix $4: $(grep -v "^$4" <<<"$names" | tr '\n' ' ')"; return 1; }
}
wrong_modes() { # folders not 0755 and files not 0644, under STAGE
	find "$1" -mindepth 1 \( -type d ! -perm 0755 -o -type f ! -perm 0644 \) -printf '%m %p\n'
}

check_install() { # check_install HOW STAGE
	local how=$1 stage=$2 got named dir modes
	got=$(cd "$stage" && find . ! -type d | sed 's#^\.##' | LC_ALL=C sort)
	expect "$how: the installed files are those listed, found:
$got" test "$got" = "$want"
	expect "$how: the library form is installed as built" cmp -s "$library_object" "$stage$libdir/libzelk/strrchr.o"
	expect "$how: the kernel form is installed as built" cmp -s "$kernel_object" "$stage$libdir/libkern/strrchr.o"
	modes=$(wrong_modes "$stage")
	expect "$how: files 0644 and folders 0755, but:
$modes" test -z "$modes"
	expect "$how: <libzelk/libkern.h> declares the library form's symbols, under $symbol_prefix" \
		header_matches "$stage" libzelk/libkern.h "$stage$libdir/libzelk/strrchr.o" "$symbol_prefix"
	expect "$how: <libkern/libkern.h> declares the kernel form's symbols" \
		header_matches "$stage" libkern/libkern.h "$stage$libdir/libkern/strrchr.o" ""
	# Each folder that a caller's build could be sent back to, and the
	# prefix, which the tree must not need to stay at: pkg-config's files
	# name it, in pkg-config's escaped form, so that its answers are plain
	# paths, and pkg-config's --define-prefix finds a moved install.
	for dir in "$source_dir" "$build_dir" "$stage" "$prefix"; do
		named=$(grep -rlF -- "$dir" "$stage" | grep -v '/pkgconfig/[a-z]*\.pc$' || true)
		expect "$how: no installed file names $dir, found in: $named" test -z "$named"
	done
	mkdir -p "$work/moved"
	rm -rf "$work/moved/$how"
	cp -R "$stage$prefix" "$work/moved/$how"
	local package flag
	for package in "zelk -I$work/moved/$how/include" "libkern -I$work/moved/$how/include/libkern"; do
		read -r package flag <<<"$package"
		eval "set -- $(PKG_CONFIG_LIBDIR="$work/moved/$how/lib/pkgconfig" \
			pkg-config --define-prefix --cflags-only-I "$package")"
		expect "$how: moved, pkg-config --define-prefix sends callers of $package to $flag (it gives '$*')" \
			test "$*" = "$flag"
	done
}

stage="$work/stage dir"
DESTDIR=$stage cmake --install "$build_dir" --prefix "$prefix" >/dev/null
check_install "cmake --install" "$stage"

# make install installs the tree of the COMPILER that built it.
case $(cd "$build_dir" && pwd -P) in
"$(cd "$source_dir" && pwd -P)/build/powerpc") compiler=gcc ;;
"$(cd "$source_dir" && pwd -P)/build/powerpc-clang") compiler=clang ;;
*) compiler="" ;;
esac
expect "make install installs the Makefile's trees (build/powerpc, build/powerpc-clang), not $build_dir" test -n "$compiler"
# The make that runs this test passes its own settings down to every make
# below it; these are given only their own, so that make install installs
# the tree as it is, and reconfigures nothing while other tests read it.
outer_make_cleared
if [[ -n $compiler ]]; then
	made="$work/make's stage"
	if make -C "$source_dir" install COMPILER=$compiler DESTDIR="$made" PREFIX="$prefix" >"$work/make.log" 2>&1; then
		check_install "make install" "$made"
		expect "make install and cmake --install install the same" diff -r "$stage" "$made"
		make -C "$source_dir" uninstall COMPILER=$compiler DESTDIR="$made" PREFIX="$prefix" >"$work/make.log" 2>&1 ||
			cat "$work/make.log"
		left=$(find "$made" -mindepth 1)
		expect "make uninstall leaves the DESTDIR empty, but left:
$left" test -z "$left"
		# With no DESTDIR, make uninstall stops at the prefix: the prefix,
		# and the empty folders above it, are the user's.
		above="$work/above it" own_prefix="$work/above it/the prefix"
		mkdir -p "$own_prefix"
		if make -C "$source_dir" install COMPILER=$compiler prefix="$own_prefix" >"$work/make.log" 2>&1 &&
			make -C "$source_dir" uninstall COMPILER=$compiler prefix="$own_prefix" >>"$work/make.log" 2>&1; then
			expect "make uninstall with no DESTDIR leaves the prefix and the empty folders above it" \
				test -d "$own_prefix" -a -d "$above"
			left=$(find "$own_prefix" -mindepth 1 2>/dev/null || true)
			expect "make uninstall with no DESTDIR empties the prefix, but left:
$left" test -z "$left"
		else
			cat "$work/make.log"
			expect "make install and make uninstall with no DESTDIR succeed" false
		fi
	else
		cat "$work/make.log"
		expect "make install succeeds" false
	fi
fi

# make install of a copy of the tree, objects alone, given a docdir and a
# libdir written out in full under the prefix: the files go to those
# folders, inside the prefix, and nowhere else. No blank here, so that
# make takes the libdir as one under the prefix.
copy="$work/copy"
given_stage="$work/given folders' stage"
given_prefix=/opt/zelk given_libdir=/opt/zelk/lib/given given_docdir=share/doc/zelk-docs
mkdir "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
if make -C "$copy" install COMPILER="${compiler:-gcc}" BUILD_TESTING=OFF SYMBOL_PREFIX="$symbol_prefix" \
	libdir="$given_libdir" docdir="$given_docdir" DESTDIR="$given_stage" prefix="$given_prefix" >"$work/given.log" 2>&1; then
	got=$(cd "$given_stage" && find . ! -type d | sed 's#^\.##' | LC_ALL=C sort)
	expect "make install prefix=$given_prefix libdir=$given_libdir docdir=$given_docdir: the files listed, in those folders, found:
$got" test "$got" = "$(want_files "$given_libdir" "$given_prefix/include" "$given_prefix/share/man" "$given_prefix/$given_docdir")"
else
	cat "$work/given.log"
	expect "make install prefix=$given_prefix libdir=$given_libdir docdir=$given_docdir succeeds" false
fi

# The tree beside it, objects alone, with an absolute libdir; configured
# for the default prefix, installed under $prefix.
abs_libdir="/srv/zelk lib"
abs_build="$work/absolute libdir"
abs_stage="$work/absolute libdir's stage"
if cmake -S "$source_dir" -B "$abs_build" -DBUILD_TESTING=OFF \
	-DCMAKE_TOOLCHAIN_FILE="$(cached CMAKE_TOOLCHAIN_FILE)" \
	-DCMAKE_INSTALL_LIBDIR="$abs_libdir" >"$work/abs.log" 2>&1 &&
	cmake --build "$abs_build" --target zelk_objects >>"$work/abs.log" 2>&1 &&
	DESTDIR=$abs_stage cmake --install "$abs_build" --prefix "$prefix" >>"$work/abs.log" 2>&1; then
	# pkg-config reads the install's own folders; the CMake package is
	# read where it was staged, by a project that needs no compiler.
	for package in zelk libkern; do
		# The answer as a shell reads it, pkg-config's escapes undone.
		eval "got=$(env -u PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH="$abs_stage$abs_libdir/pkgconfig" \
			pkg-config --variable=includedir $package)"
		expect "absolute libdir: $package.pc's includedir is $prefix/include (it is '$got')" \
			test "$got" = "$prefix/include"
	done
	mkdir "$work/reader"
	cat >"$work/reader/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(reader LANGUAGES NONE)
find_package(zelk CONFIG REQUIRED)
foreach(target zelk::strrchr zelk::libkern)
	get_target_property(dir ${target} INTERFACE_INCLUDE_DIRECTORIES)
	message(NOTICE "${target} ${dir}")
endforeach()
EOF
	read_package=$(cmake -S "$work/reader" -B "$work/reader/build" \
		-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=powerpc \
		-Dzelk_DIR="$abs_stage$abs_libdir/cmake/zelk" 2>&1) || echo "$read_package"
	package_gives() { grep -qxF -- "$1" <<<"$read_package" || { echo "$read_package"; return 1; }; }
	for want_dir in "zelk::strrchr $abs_stage$prefix/include" "zelk::libkern $abs_stage$prefix/include/libkern"; do
		expect "absolute libdir: the CMake package gives ${want_dir%% *} the folder ${want_dir#* }" \
			package_gives "$want_dir"
	done
else
	cat "$work/abs.log"
	expect "absolute libdir: the tree configures, builds and installs" false
fi
tally_end
