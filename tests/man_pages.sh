#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The installed manual pages: the library form's <prefix>strrchr(3) and the
# kernel form's strrchr(9), each with its rindex as a link to it. Each page
# passes mandoc's lint at its strictest, with no message at any level, and
# groff's warnings, and says what it must as the tree has it: the names as
# built, in the SYNOPSIS and wherever a C caller's name is meant, the
# version, the report's format as the kernel's header defines it, and the
# file and the line that the report names.
#
#   man_pages.sh SOURCE_DIR BUILD_DIR SYMBOL_PREFIX VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 prefix=$3 version=$4

. "$(dirname "$0")/tally.sh"
tally_scratch man
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /opt/zelk >/dev/null
# The folder of man3 and man9, wherever the tree's mandir put them.
man=$(find "$work/stage" -type d -name man3 -printf '%h\n')

# The page as man shows it, without the overstrikes of its bold.
rendered() { mandoc -T ascii "$1" | sed 's/.\x08//g'; }
# mandoc -T lint's every message, at every level (its default, -W all), and
# its failure; but not its remark on the machine's own page index, which is
# about no page of ours.
lint() {
	local out status
	out=$(mandoc -T lint -W all "$1" 2>&1)
	status=$?
	out=$(grep -v '^mandoc: outdated mandoc\.db lacks .* entry, run makewhatis ' <<<"$out")
	[[ $status -eq 0 ]] || out+=" (mandoc exits $status)"
	printf '%s' "$out"
}
# The lines of a page, numbered, but for those of the sections that name the
# standard's functions and the other form's page (STANDARDS, SEE ALSO).
own_lines() { awk '/^\.Sh / { s = substr($0, 5) } s != "SEE ALSO" && s != "STANDARDS" { print FNR ": " $0 }' "$1"; }
# Those of them that name the routine or its report as C does, but without
# the prefix: not as part of a path (libzelk/strrchr.o), of a CMake target
# (zelk::strrchr) or of a file's name (strrchr.cpp).
unprefixed() { own_lines "$1" | grep -P '(?<![A-Za-z0-9_:/])(strrchr|rindex|kern_assert)(?![A-Za-z0-9_]|\.[a-z])'; }
# The functions that a page's SYNOPSIS declares, in order.
synopsis() { awk '/^\.Sh / { s = substr($0, 5) } s == "SYNOPSIS" && $1 == ".Fn" { print $2 }' "$1" | xargs; }

format=$(sed -n 's/^#define KASSERT_FORMAT \(".*"\)$/\1/p' "$source_dir/sys/lib/libkern/libkern.h")
line=$(grep -n 'REPORT_NULL_STRING(__LINE__)' "$source_dir/common/lib/libc/string/strrchr.cpp" | cut -d: -f1)
report="kernel assertion \"p != ((void *)0)\" failed: file \"common/lib/libc/string/strrchr.cpp\", line $line"
[[ -n $format && -n $line ]] || {
	echo "the tree's header or source no longer shows the report's format or line"
	exit 1
}

# section, the names' prefix
for form in "3 $prefix" "9 "; do
	read -r section names <<<"$form"
	page=$man/man$section/${names}strrchr.$section
	link=$man/man$section/${names}rindex.$section
	expect "${names}strrchr($section) is installed" test -f "$page"
	expect "${names}rindex($section) is a link to it" \
		test -L "$link" -a "$(readlink "$link")" = "${names}strrchr.$section"
	[[ -f $page ]] || continue
	lint=$(lint "$page")
	expect "${names}strrchr($section) passes mandoc -T lint -W all: $lint" test -z "$lint"
	lint=$(groff -mdoc -ww -z "$page" 2>&1) || lint="${lint:-groff failed}"
	expect "${names}strrchr($section) passes groff -ww: $lint" test -z "$lint"
	text=$(rendered "$page")
	name=$(awk '/^NAME$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text" | xargs)
	expect "${names}strrchr($section) is named ${names}strrchr and ${names}rindex, not: $name" \
		test "$name" = "${names}strrchr, ${names}rindex - find the last occurrence of a byte in a string"
	expect "${names}strrchr($section) gives the version, $version" \
		grep -qF "This page describes zelk $version." <<<"$(tr -s ' \n' '  ' <<<"$text")"
	expect "${names}strrchr($section)'s SYNOPSIS declares ${names}strrchr, ${names}rindex and ${names}kern_assert, not: $(synopsis "$page")" \
		test "$(synopsis "$page")" = "${names}strrchr ${names}rindex ${names}kern_assert"
	if [[ -n $names ]]; then
		bare=$(unprefixed "$page" || true)
		expect "${names}strrchr($section) gives every name the prefix $names${bare:+, but not:
$bare}" test -z "$bare"
	fi
	expect "${names}strrchr($section) quotes the report's format, $format" \
		grep -qF -- "${names}kern_assert($format," <<<"$text"
	expect "${names}strrchr($section) shows the report as printed" \
		grep -qF -- "$report" <<<"$text"
done
tally_end
