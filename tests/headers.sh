#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Compiles callers of the two headers, the kernel's own <libkern.h> and the
# library form's <libzelk/libkern.h>, as a kernel or a caller would: in C89
# with -pedantic and every warning fatal, in later C, and in C++. Checks
# that each header is clean there, that kern_assert is checked as printf is
# (a call whose arguments do not match its format is refused, in C89 too,
# and where the caller defines printf and format as macros),
# and that both give the tree's version.
#
#   headers.sh VERSION KERNEL_INCLUDE_DIR LIBRARY_INCLUDE_DIR PREFIX CC [CC_ARGS...]
set -uo pipefail
version=$1 kernel_dir=$2 library_dir=$3 prefix=$4
shift 4
cc=("$@")

. "$(dirname "$0")/tally.sh"
tally_scratch headers

# Each header: how it is included, where from, and the name of kern_assert.
headers=(
	"kernel|<libkern.h>|$kernel_dir|kern_assert"
	"library|<libzelk/libkern.h>|$library_dir|${prefix}kern_assert"
)
# Each language: the compiler's flags for it.
languages=(
	"C89|-x c -std=c89"
	"C11|-x c -std=c11"
	"C++98|-x c++ -std=c++98"
	"C++20|-x c++ -std=c++20"
)
# compile NAME FLAGS...: compiles $work/NAME.c, its messages in NAME.log.
compile() {
	local name=$1
	shift
	# shellcheck disable=SC2086 # the language's flags are a list
	"${cc[@]}" "$@" -pedantic -Wall -Wextra -Wformat=2 -Werror -ffreestanding -nostdinc \
		-fsyntax-only "$work/$name.c" >"$work/$name.log" 2>&1
}

for header in "${headers[@]}"; do
	IFS='|' read -r form include dir assert <<<"$header"
	for language in "${languages[@]}"; do
		IFS='|' read -r standard flags <<<"$language"
		name=$form-${standard//+/x}
		# A caller of every declaration, with a format that matches; the
		# library form's names carry the prefix.
		call_prefix=""
		[[ $form == library ]] && call_prefix=$prefix
		cat >"$work/$name.c" <<-CALLER
			#include $include
			int main(void)
			{
			    static const char s[] = "a/b";
			    $assert("kernel %sassertion \"%s\" failed: file \"%s\", line %d ", "", "p", "f.c", 55);
			    return ${call_prefix}strrchr(s, '/') == ${call_prefix}rindex(s, '/') ? 0 : 1;
			}
		CALLER
		# shellcheck disable=SC2086
		if compile "$name" $flags -I"$dir"; then
			pass "$form header, $standard: a caller compiles with -pedantic, warnings fatal"
		else
			fail "$form header, $standard: a caller does not compile: $(head -c 400 "$work/$name.log")"
		fi
		# The same call with an argument that its format does not take.
		sed 's/"f\.c", 55)/"f.c", "55")/' "$work/$name.c" >"$work/$name-mismatch.c"
		# shellcheck disable=SC2086
		if compile "$name-mismatch" $flags -I"$dir"; then
			fail "$form header, $standard: kern_assert takes a string for its %d"
		elif grep -q -E -e '-Wformat|-Werror=format' "$work/$name-mismatch.log"; then
			pass "$form header, $standard: kern_assert's format is checked as printf's"
		else
			fail "$form header, $standard: the mismatched call fails for another reason: $(head -c 400 "$work/$name-mismatch.log")"
		fi
	done

	# A kernel that names its own printf and format as macros before the
	# header: the attribute's reserved spellings keep its meaning.
	{ printf '#define printf kprintf\n#define format kformat\n'; cat "$work/$form-C89.c"; } >"$work/$form-macros.c"
	sed 's/"f\.c", 55)/"f.c", "55")/' "$work/$form-macros.c" >"$work/$form-macros-mismatch.c"
	if ! compile "$form-macros" -x c -std=c89 -I"$dir"; then
		fail "$form header: a caller that defines printf and format as macros does not compile: $(head -c 400 "$work/$form-macros.log")"
	elif compile "$form-macros-mismatch" -x c -std=c89 -I"$dir"; then
		fail "$form header: with printf defined as a macro, kern_assert's format is no longer checked"
	else
		pass "$form header: a caller's macros printf and format change nothing"
	fi

	# The version, as the header gives it.
	printf '#include %s\nversion ZELK_VERSION_MAJOR ZELK_VERSION_MINOR ZELK_VERSION_PATCH\n' "$include" >"$work/$form-version.c"
	got=$("${cc[@]}" -x c -E -P -nostdinc -I"$dir" "$work/$form-version.c" 2>&1 |
		sed -n 's/^version \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\1.\2.\3/p')
	if [[ $got == "$version" ]]; then
		pass "$form header: version $got, the tree's"
	else
		fail "$form header: version '${got}', the tree's being $version"
	fi
done
tally_end
