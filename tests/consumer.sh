#!/usr/bin/env bash
# Installs the build into a DESTDIR tree, moves the installed prefix
# elsewhere, and builds and runs examples/consumer against it on the target:
# the caller's header, the CMake package and the object, as a caller uses
# them, from a prefix that is not where the build meant it to be.
#
#   consumer.sh SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE PREFIX EMULATOR...
set -euo pipefail
source_dir=$1 build_dir=$2 toolchain=$3 prefix=$4
shift 4
emulator=("$@")

# The example is the ten lines a caller writes, with the default names.
if [[ $prefix != zelkns_ ]]; then
	echo "skipped: the example calls zelkns_strrchr, and this build's prefix is $prefix"
	exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/stage cmake --install "$build_dir" --prefix /opt/zelk >/dev/null
mv "$work/stage/opt/zelk" "$work/moved"

cmake -S "$source_dir/examples/consumer" -B "$work/build" \
	-DCMAKE_TOOLCHAIN_FILE="$toolchain" \
	-Dzelk_DIR="$work/moved/lib/cmake/zelk" >/dev/null
cmake --build "$work/build" >/dev/null

got=$("${emulator[@]}" "$work/build/app" /usr/lib/powerpc-linux-gnu/libc.so.6 vmlinux)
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
