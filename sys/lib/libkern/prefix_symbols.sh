#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The library form's prefix: which prefixes it takes, and the renaming that
# puts one on an object's symbols. cmake/ZelkLibrary.cmake and libkern.mk
# both run this script; neither states the rule again.
#
#   prefix_symbols.sh default
#       prints the prefix that the library form takes unless it is given one
#   prefix_symbols.sh check SETTING PREFIX
#       exits 0 if the library form takes PREFIX; otherwise says why, naming
#       the setting that gave it (SETTING), and exits 1
#   prefix_symbols.sh rename SETTING PREFIX NM OBJCOPY INPUT OUTPUT
#       checks PREFIX so, then writes OUTPUT: the object INPUT with PREFIX on
#       every external symbol that it defines or references
#
# The prefix becomes part of C names, so it must be a C identifier itself,
# and one that gives no name reserved to the implementation: none that
# begins with two underscores or with an underscore and a capital (C and
# C++), and none that holds two underscores in a row (C++, whose callers
# include the header too). The value is only ever a word of this script's,
# never of a command line that a shell reads, so that any value is refused
# by name.
#
# The names reserved to the implementation (an underscore followed by an
# underscore or a capital: the toolchain's and its runtime's, such as the
# sanitizers' hooks or _GLOBAL_OFFSET_TABLE_) are left as they are. They are
# not the library's to rename; an object that references one is not the
# self-contained kind the library form allows, and its checks say so.
#
# A step that fails leaves no OUTPUT, nor the list of renames
# (OUTPUT.symbols) behind it.

LC_ALL=C
export LC_ALL

refuse() {
	echo "$*" >&2
	exit 1
}

check() {
	setting=$1 prefix=$2
	case $prefix in
	'' | [!A-Za-z_]* | *[!A-Za-z0-9_]*)
		refuse "$setting must match [A-Za-z_][A-Za-z0-9_]*, so that C can" \
			"name the prefixed symbols; it is '$prefix'" ;;
	__* | _[A-Z]* | *__*)
		refuse "$setting must not begin with two underscores or with an" \
			"underscore and a capital letter, nor hold two underscores in a" \
			"row: it would give names such as ${prefix}strrchr, which are" \
			"reserved to the compiler and its C library; it is '$prefix'" ;;
	esac
}

rename() {
	prefix=$2 nm=$3 objcopy=$4 input=$5 output=$6
	map=$output.symbols
	trap 'rm -f "$map" "$output.new"' EXIT
	rm -f "$output"
	listing=$("$nm" --extern-only --portability "$input") ||
		refuse "prefix_symbols: $nm failed on $input"
	printf '%s\n' "$listing" | awk -v prefix="$prefix" \
		'$1 != "" && $1 !~ /^_[_A-Z]/ { print $1, prefix $1 }' >"$map" || exit 1
	"$objcopy" --redefine-syms="$map" "$input" "$output.new" ||
		refuse "prefix_symbols: $objcopy failed on $input"
	mv "$output.new" "$output"
}

case ${1-} in
default)
	echo zelkns_ ;;
check)
	[ $# -eq 3 ] || refuse "usage: prefix_symbols.sh check SETTING PREFIX"
	check "$2" "$3" ;;
rename)
	[ $# -eq 7 ] ||
		refuse "usage: prefix_symbols.sh rename SETTING PREFIX NM OBJCOPY INPUT OUTPUT"
	shift
	check "$1" "$2"
	rename "$@" ;;
*)
	refuse "usage: prefix_symbols.sh default|check|rename SETTING PREFIX ..." ;;
esac
