#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The version and the machine, as the installed packages answer them. The
# CMake package is asked for each version, from projects of each pointer
# size and processor: it accepts any request of its own major version up to
# its own version, only from 32-bit PowerPC, refuses another processor and
# another pointer size by name, and gives its version as zelk_VERSION, to a
# project that asks for it twice. pkg-config gives the same
# version for both forms, and NEWS.md says what that version holds.
#
#   package_version.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir=$1 build_dir=$2 version=$3

. "$(dirname "$0")/tally.sh"
tally_scratch package
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /opt/zelk >/dev/null
tree=$work/stage/opt/zelk
# The packages' folders, wherever the tree's libdir put them.
package=$(find "$tree" -name zelkConfig.cmake -printf '%h\n')
pkgconfig_dir=$(find "$tree" -name zelk.pc -printf '%h\n')


# A project that only asks, twice, as a project whose parts each ask may:
# no compiler, the pointer size and the processor as given.
mkdir "$work/asker"
cat >"$work/asker/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(asker LANGUAGES NONE)
set(CMAKE_SIZEOF_VOID_P ${POINTER_SIZE})
set(CMAKE_SYSTEM_PROCESSOR ${PROCESSOR})
find_package(zelk ${REQUEST} CONFIG REQUIRED)
find_package(zelk ${REQUEST} CONFIG REQUIRED)
message(STATUS "zelk_VERSION=${zelk_VERSION}")
CMAKE

IFS=. read -r major minor patch <<<"$version"
# processor, pointer size, version asked for (-: any), whether it is found
cases="powerpc 4 - found
ppc 4 - found
powerpc 4 $major found
powerpc 4 $major.$minor found
powerpc 4 $version found
powerpc 4 $((major + 1)) refused
powerpc 4 $((major - 1)).9 refused
powerpc 4 $major.$((minor + 1)) refused
powerpc 4 $major.$minor.$((patch + 1)) refused
powerpc 8 - refused
powerpc 8 $major refused
ppc64 8 - refused
ppcle 4 - refused
i686 4 - refused
armv7l 4 - refused
riscv32 4 - refused
x86_64 8 - refused"
while read -r processor size request want; do
	[[ $request == - ]] && request=""
	if cmake -S "$work/asker" -B "$work/asked" -Dzelk_DIR="$package" -DPROCESSOR="$processor" \
		-DPOINTER_SIZE="$size" -DREQUEST="$request" >"$work/log" 2>&1; then
		got=found
	else
		got=refused
	fi
	rm -rf "$work/asked"
	what="a $((size * 8))-bit $processor project asking for ${request:-any version}"
	# One found gives the version; a refusal for the processor's sake names
	# it, and one for the pointer size's names that (in cmake's message,
	# whose lines it wraps).
	reason=""
	if [[ ! $processor =~ ^(powerpc|ppc)$ ]]; then
		reason="CMAKE_SYSTEM_PROCESSOR is '$processor'" why="its processor"
	elif [[ $size != 4 ]]; then
		reason="this project is $((size * 8))-bit (CMAKE_SIZEOF_VOID_P is $size)" why="its pointer size"
	fi
	if [[ $got == found ]] && ! grep -qxF -- "-- zelk_VERSION=$version" "$work/log"; then
		got="found, but not as version $version"
	elif [[ $got == refused && -n $reason ]] &&
		! tr -s ' \n' '  ' <"$work/log" | grep -qF -- "$reason"; then
		got="refused, but not for $why"
	fi
	if [[ $got == "$want" ]]; then
		pass "$what: $got"
	else
		fail "$what: $got, expected $want"
		sed 's/^/     /' "$work/log"
	fi
done <<<"$cases"

for package in zelk libkern; do
	got=$(PKG_CONFIG_LIBDIR=$pkgconfig_dir pkg-config --modversion "$package" 2>&1 || true)
	expect "pkg-config gives $package as version $version, got '$got'" test "$got" = "$version"
done
expect "NEWS.md says what $version holds, under a heading '## $version'" \
	grep -qE "^## $(sed 's/\./\\./g' <<<"$version")( |\$)" "$source_dir/NEWS.md"
tally_end
