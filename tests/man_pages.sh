#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The installed manual pages: the library form's <prefix>strrchr(3) and the
# kernel form's strrchr(9), each with its rindex as a link to it. Each page
# passes mandoc's lint and groff's warnings, and says what it must as the
# tree has it: the names as built, the version, the report's format as the
# kernel's header defines it, and the file and the line that the report
# names.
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
	lint=$(cd "$man" && mandoc -T lint -W warning "$page" 2>&1) || lint="${lint:-mandoc failed}"
	expect "${names}strrchr($section) passes mandoc -T lint: $lint" test -z "$lint"
	lint=$(groff -mdoc -ww -z "$page" 2>&1) || lint="${lint:-groff failed}"
	expect "${names}strrchr($section) passes groff -ww: $lint" test -z "$lint"
	text=$(rendered "$page")
	name=$(awk '/^NAME$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text" | xargs)
	expect "${names}strrchr($section) is named ${names}strrchr and ${names}rindex, not: $name" \
		test "$name" = "${names}strrchr, ${names}rindex - find the last occurrence of a byte in a string"
	expect "${names}strrchr($section) gives the version, $version" \
		grep -qE "^zelk $(sed 's/\./\\./g' <<<"$version") .* zelk $(sed 's/\./\\./g' <<<"$version")\$" <<<"$text"
	expect "${names}strrchr($section) quotes the report's format, $format" \
		grep -qF -- "${names}kern_assert($format," <<<"$text"
	expect "${names}strrchr($section) shows the report as printed" \
		grep -qF -- "$report" <<<"$text"
done
tally_end
