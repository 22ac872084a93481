#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Installs the build into a DESTDIR tree, moves the installed prefix
# elsewhere, and builds and runs one of examples/ against the moved copy
# alone, on the target: the source and build folders are hidden from the
# build and the run, and the original install is gone.
#
#   consumer.sh [--cc=PATH] [--cc-target=TRIPLE] [--cflags=FLAGS]
#               [--ldflags=FLAGS] [--system=NAME] [--processor=NAME]
#               EXAMPLE HOW SOURCE_DIR BUILD_DIR EMULATOR...
#
# EXAMPLE is consumer (the library form) or kernel (the kernel's own form,
# linked as a kernel links it); both print the same lines. HOW is the
# consumer's build: cmake (the CMake package), make (pkg-config and plain
# make) or meson (Meson, which finds the package with pkg-config). The
# options give the C compiler that the tree was configured with (clang's
# target, the flags for every compile and link, the system and processor
# names), which the test hands to each build in that build's own terms: a
# toolchain file, make's variables, a cross file.
set -euo pipefail
cc="" cc_target="" cflags="" ldflags="" system=Linux processor=""
while [[ $# -gt 0 && $1 == --* ]]; do
	case $1 in
	--cc=*) cc=${1#*=} ;;
	--cc-target=*) cc_target=${1#*=} ;;
	--cflags=*) cflags=${1#*=} ;;
	--ldflags=*) ldflags=${1#*=} ;;
	--system=*) system=${1#*=} ;;
	--processor=*) processor=${1#*=} ;;
	*)
		echo "unknown option $1"
		exit 1
		;;
	esac
	shift
done
example=$1 how=$2 source_dir=$3 build_dir=$4
shift 4
emulator=("$@")

# One check: that the program builds and prints what it should; a step
# that stops the script early is its failure.
. "$(dirname "$0")/tally.sh"
tally_scratch consumer
# The consumer's make is a user's own: a setting of the make that runs this
# test (make check SYMBOL_PREFIX=...) must not reach it through MAKEFLAGS
# and override what the package tells it.
outer_make_cleared
for dir in "$source_dir" "$build_dir"; do
	if [[ $work/ == "$dir"/* ]]; then
		echo "the scratch folder $work lies inside $dir, which the consumer must not see"
		exit 1
	fi
done
if [[ -z $cc || -z $processor || ${#emulator[@]} -eq 0 ]]; then
	echo "no compiler, processor or emulator given"
	exit 1
fi

# What the consumer's build may use: the moved tree and a copy of the
# example.
DESTDIR="$work/stage dir" cmake --install "$build_dir" --prefix "/opt/z elk" >/dev/null
mv "$work/stage dir/opt/z elk" "$work/moved tree"
rm -rf "$work/stage dir"
mkdir "$work/sources"
cp -R "$source_dir/examples/$example" "$work/sources/"
moved=$work/moved\ tree
# The packages' folders, wherever the tree's libdir put them.
package_dir=$(find "$moved" -name zelkConfig.cmake -printf '%h\n')
pkgconfig_dir=$(find "$moved" -name zelk.pc -printf '%h\n')
case $example in
consumer) program=app ;;
kernel) program=kernel ;;
*)
	echo "no example $example"
	exit 1
	;;
esac

# The compiler, as each kind of build names it.
cc_words=("$cc")
[[ -z $cc_target ]] || cc_words+=("--target=$cc_target")
quoted() { # quoted STYLE WORDS...: each word quoted for a cmake or a meson file
	local out="" word
	for word in "${@:2}"; do
		case $1 in
		cmake) out+="${out:+ }[==[$word]==]" ;;
		meson) out+="${out:+, }'${word//\'/\\\'}'" ;;
		esac
	done
	printf %s "$out"
}
read -ra cflag_words <<<"$cflags"
read -ra ldflag_words <<<"$ldflags"
case $how in
cmake)
	cat >"$work/toolchain.cmake" <<-CMAKE
		set(CMAKE_SYSTEM_NAME $(quoted cmake "$system"))
		set(CMAKE_SYSTEM_PROCESSOR $(quoted cmake "$processor"))
		set(CMAKE_C_COMPILER $(quoted cmake "$cc"))
		set(CMAKE_C_FLAGS_INIT $(quoted cmake "$cflags"))
		set(CMAKE_EXE_LINKER_FLAGS_INIT $(quoted cmake "$ldflags"))
	CMAKE
	[[ -z $cc_target ]] || echo "set(CMAKE_C_COMPILER_TARGET $(quoted cmake "$cc_target"))" >>"$work/toolchain.cmake"
	build=(bash -c 'cmake -S "$1" -B "$2" -DCMAKE_TOOLCHAIN_FILE="$3" -Dzelk_DIR="$4" &&
		cmake --build "$2"' build "$work/sources/$example" "$work/build" "$work/toolchain.cmake" "$package_dir")
	;;
make)
	build=(bash -c 'cp -R "$1/." "$2" && PKG_CONFIG_LIBDIR="$6" make -C "$2" CC="$3" CFLAGS="$4" LDFLAGS="$5"'
		build "$work/sources/$example" "$work/build" "${cc_words[*]}" "$cflags" "$ldflags" "$pkgconfig_dir")
	;;
meson)
	# The cross file that users copy, and a second of this test's own, which
	# Meson reads after it: the moved package's folder, the tree's flags, and
	# the tree's compiler where it is not the one the first file names.
	cp "$source_dir/examples/meson/powerpc-linux-gnu.ini" "$work/sources/"
	named_cc=$(sed -n "s/^c = '\(.*\)'\$/\1/p" "$work/sources/powerpc-linux-gnu.ini")
	{
		if [[ -n $cc_target || $(command -v "$named_cc") != "$cc" ]]; then
			printf '[binaries]\nc = [%s]\n\n' "$(quoted meson "${cc_words[@]}")"
		fi
		cat <<-MESON
			[built-in options]
			c_args = [$(quoted meson "${cflag_words[@]}")]
			c_link_args = [$(quoted meson "${ldflag_words[@]}")]

			[properties]
			pkg_config_libdir = [$(quoted meson "$pkgconfig_dir")]
		MESON
		if [[ ${system,,} != linux ]]; then
			printf '\n[host_machine]\nsystem = %s\n' "$(quoted meson "${system,,}")"
		fi
	} >"$work/cross.ini"
	build=(bash -c 'meson setup --cross-file "$3" --cross-file "$4" "$2" "$1" && meson compile -C "$2"'
		build "$work/sources/$example" "$work/build" "$work/sources/powerpc-linux-gnu.ini" "$work/cross.ini")
	;;
*)
	echo "no build $how"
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

if ! hidden "${build[@]}" >"$work/build.log" 2>&1; then
	echo "the $how build of examples/$example failed:"
	cat "$work/build.log"
	exit 1
fi
got=$(hidden bash -c 'cd "$1" && exec "${@:3}" "./$2" /usr/lib/powerpc-linux-gnu/libc.so.6 vmlinux' \
	run "$work/build" "$program" "${emulator[@]}")
want='/usr/lib/powerpc-linux-gnu/libc.so.6: file name "libc.so.6", extension ".6", length 36
vmlinux: file name "vmlinux", extension "", length 7
kernel assertion "p != ((void *)0)" failed: file "common/lib/libc/string/strrchr.cpp", line 55 
a null string gives null'
echo "$got"
if [[ $got == "$want" ]]; then
	pass "the $how build of examples/$example, moved, prints what it should"
else
	fail "the $how build of examples/$example, moved, printed the above; expected:"
	echo "$want"
fi
tally_end
