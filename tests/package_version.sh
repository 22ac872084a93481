#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Asks the installed CMake package for each version, from a 32-bit and a
# 64-bit project, and checks whom it accepts: any 1.x request up to its own
# version, and only 32-bit projects, the object being for 32-bit PowerPC.
#
#   package_version.sh BUILD_DIR
set -euo pipefail
build_dir=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-package.XXXXXX")
passed=0 failed=0 summarised=""
# A step that stops the script early is one more failure.
trap 'status=$?; rm -rf "$work"
	[[ -n $summarised ]] || echo "$passed passed, $((failed + (status != 0))) failed"' EXIT
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /opt/zelk >/dev/null
package=$work/stage/opt/zelk/lib/cmake/zelk

# A project that only asks: no compiler, the pointer size as given.
mkdir "$work/asker"
cat >"$work/asker/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(asker LANGUAGES NONE)
set(CMAKE_SIZEOF_VOID_P ${POINTER_SIZE})
find_package(zelk ${REQUEST} CONFIG REQUIRED)
CMAKE

# pointer size, version asked for (none: any), whether it is found
cases='4 - found
4 1 found
4 1.0 found
4 1.0.0 found
4 2 refused
4 0.9 refused
4 1.1 refused
8 - refused
8 1 refused'
while read -r size request want; do
	[[ $request == - ]] && request=""
	if cmake -S "$work/asker" -B "$work/asked" -Dzelk_DIR="$package" \
		-DPOINTER_SIZE="$size" -DREQUEST="$request" >"$work/log" 2>&1; then
		got=found
	else
		got=refused
	fi
	rm -rf "$work/asked"
	what="a $((size * 8))-bit project asking for ${request:-any version}"
	if [[ $got == "$want" ]]; then
		passed=$((passed + 1))
		echo "ok   $what: $got"
	else
		failed=$((failed + 1))
		echo "FAIL $what: $got, expected $want"
		sed 's/^/     /' "$work/log"
	fi
done <<<"$cases"
echo "$passed passed, $failed failed"
summarised=yes
[[ $failed -eq 0 && $passed -gt 0 ]]
