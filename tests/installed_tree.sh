#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Installs the build into a DESTDIR and a prefix that both hold blanks, and
# checks what lands there: the files that callers are promised, the objects
# as built, and no trace of the folders that the tree was built in.
#
#   installed_tree.sh SOURCE_DIR BUILD_DIR LIBRARY_OBJECT KERNEL_OBJECT
set -euo pipefail
source_dir=$1 build_dir=$2 library_object=$3 kernel_object=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-installed.XXXXXX")
passed=0 failed=0 summarised=""
# A step that stops the script early is one more failure.
trap 'status=$?; rm -rf "$work"
	[[ -n $summarised ]] || echo "$passed passed, $((failed + (status != 0))) failed"' EXIT
stage="$work/stage dir"
prefix="/opt/z elk"
DESTDIR=$stage cmake --install "$build_dir" --prefix "$prefix" >/dev/null
tree=$stage$prefix

expect() { # expect WHAT COMMAND...
	if "${@:2}"; then
		passed=$((passed + 1))
	else
		failed=$((failed + 1))
		echo "FAIL $1"
	fi
}

want='include/libkern/libkern.h
include/libzelk/libkern.h
lib/cmake/zelk/zelkConfig.cmake
lib/cmake/zelk/zelkConfigVersion.cmake
lib/libkern/strrchr.o
lib/libzelk/strrchr.o'
got=$(cd "$tree" && find . -type f | sed 's#^\./##' | LC_ALL=C sort)
expect "the installed files are those listed, found:
$got" test "$got" = "$want"
expect "the library form is installed as built" cmp -s "$library_object" "$tree/lib/libzelk/strrchr.o"
expect "the kernel form is installed as built" cmp -s "$kernel_object" "$tree/lib/libkern/strrchr.o"

# Each folder that a caller's build could be sent back to, and the prefix,
# which the tree must not need to stay at.
for dir in "$source_dir" "$build_dir" "$stage" "$prefix"; do
	named=$(grep -rlF -- "$dir" "$stage" || true)
	expect "no installed file names $dir, found in: $named" test -z "$named"
done
echo "$passed passed, $failed failed"
summarised=yes
[[ $failed -eq 0 && $passed -gt 0 ]]
