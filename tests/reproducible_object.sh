#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Builds the library form's object once more, from a copy of the sources in
# another folder into a build folder of another name, and checks that the
# two objects are the same to the byte and that neither names any of the
# folders: where a tree is checked out or built leaves no trace in it.
#
#   reproducible_object.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE OBJECT PREFIX
set -euo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 object=$4 prefix=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-elsewhere.XXXXXX")
trap 'rm -rf "$work"' EXIT
copy=$work/another-checkout
mkdir -p "$copy"
# What the object is built from: the build's files and the library's sources.
cp -R "$source_dir"/{CMakeLists.txt,cmake,common,sys,lib,man} "$copy"/

cmake -S "$copy" -B "$work/another-build" -DBUILD_TESTING=OFF \
	-DCMAKE_TOOLCHAIN_FILE="$copy/cmake/$(basename "$toolchain")" \
	-DSYMBOL_PREFIX="$prefix" >/dev/null
cmake --build "$work/another-build" --target libzelk_strrchr >/dev/null
again=$work/another-build/lib/libzelk/strrchr.o

status=0
if ! cmp -s "$object" "$again"; then
	echo "the object differs when built elsewhere: $object and $again"
	status=1
fi
for o in "$object" "$again"; do
	for dir in "$source_dir" "$build_dir" "$copy" "$work"; do
		if grep -q -F -- "$dir" "$o"; then
			echo "$o names the folder $dir"
			status=1
		fi
	done
done
sha256sum "$object" "$again"
[[ $status -eq 0 ]] && echo "the same object, built in two places, names neither"
exit $status
