#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Installs the build into a DESTDIR tree, moves the installed prefix
# elsewhere, and builds and runs one of examples/ against the moved copy
# alone, on the target: the source and build folders are hidden from the
# build and the run, and the original install is gone.
#
#   consumer.sh EXAMPLE SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE EMULATOR...
#
# EXAMPLE is consumer (the library form, through its CMake package) or
# kernel (the kernel's own form, linked as a kernel links it). Both print
# the same lines.
set -euo pipefail
example=$1 source_dir=$2 build_dir=$3 toolchain=$4
shift 4
emulator=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-consumer.XXXXXX")
# One check: that the program builds and prints what it should.
trap 'status=$?; rm -rf "$work"
	if [[ $status -eq 0 ]]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; fi' EXIT
for dir in "$source_dir" "$build_dir"; do
	if [[ $work/ == "$dir"/* ]]; then
		echo "the scratch folder $work lies inside $dir, which the consumer must not see"
		exit 1
	fi
done

# What the consumer's build may use: the moved tree, a copy of the example
# and the toolchain files.
DESTDIR="$work/stage dir" cmake --install "$build_dir" --prefix "/opt/z elk" >/dev/null
mv "$work/stage dir/opt/z elk" "$work/moved tree"
rm -rf "$work/stage dir"
mkdir "$work/sources"
cp -R "$source_dir/examples/$example" "$work/sources/"
mkdir "$work/sources/toolchains"
cp "$(dirname "$toolchain")"/toolchain-*.cmake "$work/sources/toolchains/" # one may include another
toolchain=$work/sources/toolchains/$(basename "$toolchain")
moved=$work/moved\ tree
case $example in
consumer) settings=(-Dzelk_DIR="$moved/lib/cmake/zelk") program=app ;;
kernel) settings=(-DLIBKERN_PREFIX="$moved") program=kernel ;;
*)
	echo "no example $example"
	exit 1
	;;
esac

# Runs "$@" with the build folder and the source folder covered by empty
# file systems, in a mount namespace of its own.
hidden() {
	local as_root=()
	[[ $EUID -eq 0 ]] || as_root=(--map-root-user)
	unshare --mount "${as_root[@]}" -- bash -c '
		set -e
		for dir in "$1" "$2"; do
			[[ ! -d $dir ]] || mount -t tmpfs -o ro hidden "$dir"
		done
		shift 2
		cd /
		exec "$@"' hidden "$build_dir" "$source_dir" "$@"
}

got=$(hidden bash -c '
	set -e
	cmake -S "$1/sources/'"$example"'" -B "$1/build" -DCMAKE_TOOLCHAIN_FILE="$2" "${@:4}" >/dev/null
	cmake --build "$1/build" >/dev/null
	cd "$1/build"
	exec '"${emulator[*]@Q}"' "./$3" /usr/lib/powerpc-linux-gnu/libc.so.6 vmlinux
' consumer "$work" "$toolchain" "$program" "${settings[@]}")
want='/usr/lib/powerpc-linux-gnu/libc.so.6: file name "libc.so.6", extension ".6", length 36
vmlinux: file name "vmlinux", extension "", length 7
kernel assertion "p != ((void *)0)" failed: file "common/lib/libc/string/strrchr.cpp", line 55 
a null string gives null'
echo "$got"
if [[ $got != "$want" ]]; then
	echo "expected:"
	echo "$want"
	exit 1
fi
