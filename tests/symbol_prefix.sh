#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Configures the tree with each prefix of a table, and checks which the
# build takes: a C identifier that gives no name reserved to the
# implementation. A refusal must name the setting, ZELK_SYMBOL_PREFIX, and
# leave the tree as it was: configured again without a prefix, it passes
# and keeps the last prefix it took (a new tree, the default). The same
# through the Makefile, in a copy of the tree: make refuses a "$" itself,
# and leaves every other check to cmake.
#
#   symbol_prefix.sh SOURCE_DIR TOOLCHAIN_FILE
set -uo pipefail
source_dir=$1 toolchain=$2

. "$(dirname "$0")/tally.sh"
tally_scratch prefix
outer_make_cleared

# prefix, whether the build takes it, and why
cases=$(cat <<'CASES'
zelkns_ taken the default
mykern_ taken another identifier
k taken one letter
__ refused reserved: two underscores first
__k_ refused reserved: two underscores first
_K refused reserved: an underscore and a capital first
k__ refused reserved in C++: two underscores in a row
9bad refused not an identifier: a digit first
a-b refused not an identifier: a dash
my'k_ refused not an identifier: a quote
CASES
)
cached_prefix() { sed -n 's/^ZELK_SYMBOL_PREFIX:[A-Z]*=//p' "$1/CMakeCache.txt"; }
# After a refusal, TREE configured again without a prefix passes, and
# keeps the prefix KEPT.
reconfigures() { # reconfigures HOW TREE KEPT CONFIGURE...
	local how=$1 tree=$2 kept=$3
	shift 3
	if ! "$@" >"$work/again.log" 2>&1; then
		fail "$how: the tree, configured again without a prefix, fails"
		sed 's/^/     /' "$work/again.log"
	elif [[ $(cached_prefix "$tree") != "$kept" ]]; then
		fail "$how: the tree, configured again, has the prefix '$(cached_prefix "$tree")', not $kept"
	else
		pass "$how: the tree, configured again without a prefix, passes with $kept"
	fi
}
# Whether a configure's log shows the verdict WANT; a refusal names the
# setting by MESSAGE.
verdict() { # verdict HOW GOT WANT MESSAGE
	if [[ $2 != "$3" ]]; then
		fail "$1: $2, expected $3"
		sed 's/^/     /' "$work/log"
	elif [[ $2 == refused ]] && ! grep -qF -- "$4" "$work/log"; then
		fail "$1: refused, but the message names no setting"
		sed 's/^/     /' "$work/log"
	else
		pass "$1: $2"
		return 0
	fi
	return 1
}

# One build folder: only the first configure detects the compilers.
configure() { cmake -S "$source_dir" -B "$work/build" "$@"; }
kept=""
while read -r prefix want why; do
	if configure -DBUILD_TESTING=OFF -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
		-DZELK_SYMBOL_PREFIX="$prefix" >"$work/log" 2>&1; then
		got=taken
		kept=$prefix
	else
		got=refused
	fi
	verdict "ZELK_SYMBOL_PREFIX=$prefix ($why)" $got $want 'ZELK_SYMBOL_PREFIX must' &&
		[[ $got == refused ]] &&
		reconfigures "ZELK_SYMBOL_PREFIX=$prefix" "$work/build" "$kept" configure
done <<<"$cases"

# A new tree that refuses its first prefix takes the default next time.
new_tree() { cmake -S "$source_dir" -B "$work/new" "$@"; }
new_tree -DBUILD_TESTING=OFF -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZELK_SYMBOL_PREFIX=a-b >"$work/log" 2>&1 &&
	got=taken || got=refused
verdict "a new tree, ZELK_SYMBOL_PREFIX=a-b" $got refused 'ZELK_SYMBOL_PREFIX must' &&
	reconfigures "a new tree, ZELK_SYMBOL_PREFIX=a-b" "$work/new" zelkns_ new_tree

# The tree's settings carry its namespace: a parent project's own
# SYMBOL_PREFIX is not the tree's prefix. And a configure writes nothing to
# stderr, which a parent's log would show as a warning.
if new_tree >"$work/log" 2>"$work/stderr"; then
	expect "a configure writes nothing to stderr, but wrote: $(head -c 300 "$work/stderr")" \
		test ! -s "$work/stderr"
else
	fail "the new tree, configured again, fails: $(tail -c 300 "$work/stderr")"
fi
new_tree -DSYMBOL_PREFIX=other_ >"$work/log" 2>&1
expect "-DSYMBOL_PREFIX=other_ leaves the tree's prefix zelkns_ (it is now '$(cached_prefix "$work/new")')" \
	test "$(cached_prefix "$work/new")" = zelkns_

# The Makefile, in a copy of the tree, which its own make builds with only
# the settings given here.
copy="$work/copy"
mkdir "$copy"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
made() { make -C "$copy" BUILD_TESTING=OFF TOOLCHAIN="$toolchain" JOBS=2 "$@"; }
made_tree=$copy/build/powerpc
if made SYMBOL_PREFIX=mykern_ >"$work/log" 2>&1; then
	pass "make SYMBOL_PREFIX=mykern_: taken"
	# prefix, and what make's refusal says
	make_cases="a-b|SYMBOL_PREFIX must
x\$y|SYMBOL_PREFIX='x\$y' is refused
|SYMBOL_PREFIX is empty"
	while IFS='|' read -r prefix message; do
		made SYMBOL_PREFIX="$prefix" >"$work/log" 2>&1 && got=taken || got=refused
		verdict "make SYMBOL_PREFIX='$prefix'" $got refused "$message" &&
			reconfigures "make SYMBOL_PREFIX='$prefix'" "$made_tree" mykern_ made
	done <<<"$make_cases"
else
	fail "make SYMBOL_PREFIX=mykern_: refused, expected taken"
	sed 's/^/     /' "$work/log"
fi
tally_end
