#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Configures the tree with each prefix of a table, and checks which the
# build takes: a C identifier that gives no name reserved to the
# implementation. A refusal must name the setting, SYMBOL_PREFIX.
#
#   symbol_prefix.sh SOURCE_DIR TOOLCHAIN_FILE
set -uo pipefail
source_dir=$1 toolchain=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-prefix.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# prefix, whether the build takes it, and why
cases='zelkns_ taken the default
mykern_ taken another identifier
k taken one letter
__ refused reserved: two underscores first
__k_ refused reserved: two underscores first
_K refused reserved: an underscore and a capital first
k__ refused reserved in C++: two underscores in a row
9bad refused not an identifier: a digit first
a-b refused not an identifier: a dash'
# One build folder: only the first configure detects the compilers.
while read -r prefix want why; do
	if cmake -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF \
		-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSYMBOL_PREFIX="$prefix" >"$work/log" 2>&1; then
		got=taken
	else
		got=refused
	fi
	if [[ $got != "$want" ]]; then
		failed=$((failed + 1))
		echo "FAIL SYMBOL_PREFIX=$prefix ($why): $got, expected $want"
		sed 's/^/     /' "$work/log"
	elif [[ $got == refused ]] && ! grep -q 'SYMBOL_PREFIX must' "$work/log"; then
		failed=$((failed + 1))
		echo "FAIL SYMBOL_PREFIX=$prefix ($why): refused, but the message names no setting"
		sed 's/^/     /' "$work/log"
	else
		passed=$((passed + 1))
		echo "ok   SYMBOL_PREFIX=$prefix ($why): $got"
	fi
done <<<"$cases"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 && $passed -gt 0 ]]
