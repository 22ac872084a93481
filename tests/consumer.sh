#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# Installs the build into a DESTDIR tree under the default prefix, moves
# the installed prefix elsewhere, and builds and runs one of examples/
# against the moved copy alone, on the target: the source and build folders
# are hidden from the build and the run, the original install is gone, and
# the moved copy is seen at the prefix (pkg-config's files name it) in a
# mount namespace of the test's own.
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
#
# The library form's consumers are built against a tree of another prefix
# than this one's (the same sources, toolchain file and folders), so that a
# package that names the default prefix whatever its tree's shows. The
# make build gives CC only where it is not the documented default, and the
# Meson build reads the shipped cross file as it stands, the moved tree
# standing at its default prefix, when the tree's libdir is the default
# one. What a build writes where the example stands, the tree ignores.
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

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
libdir=$(cached CMAKE_INSTALL_LIBDIR)
installed=$build_dir
if [[ $example == consumer ]]; then
	tree_prefix=$(cached ZELK_SYMBOL_PREFIX)
	other=other_
	[[ $tree_prefix == "$other" ]] && other=another_
	folders=()
	for folder in LIBDIR INCLUDEDIR MANDIR DOCDIR; do
		value=$(cached "CMAKE_INSTALL_$folder")
		[[ -n $value ]] && folders+=("-DCMAKE_INSTALL_$folder=$value")
	done
	installed=$work/tree
	if ! cmake -S "$source_dir" -B "$installed" -DBUILD_TESTING=OFF \
		-DCMAKE_TOOLCHAIN_FILE="$(cached CMAKE_TOOLCHAIN_FILE)" -DZELK_SYMBOL_PREFIX="$other" \
		"${folders[@]}" >"$work/tree.log" 2>&1 || ! cmake --build "$installed" >>"$work/tree.log" 2>&1; then
		echo "the tree with the prefix $other does not build:"
		cat "$work/tree.log"
		exit 1
	fi
fi

# What the consumer's build may use: the moved tree and a copy of the
# example.
DESTDIR="$work/stage dir" cmake --install "$installed" --prefix /usr/local >/dev/null
mv "$work/stage dir/usr/local" "$work/moved tree"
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
	# The documented default compiler is not given.
	cc_setting=(CC="${cc_words[*]}")
	[[ -z $cc_target && $(command -v powerpc-linux-gnu-gcc) == "$cc" ]] && cc_setting=()
	build=(bash -c 'cp -R "$1/." "$2" && PKG_CONFIG_LIBDIR="$5" make -C "$2" CFLAGS="$3" LDFLAGS="$4" "${@:6}"'
		build "$work/sources/$example" "$work/build" "$cflags" "$ldflags" "$pkgconfig_dir" "${cc_setting[@]}")
	;;
meson)
	# The cross file that users copy, and a second of this test's own, which
	# Meson reads after it: the tree's flags, the tree's compiler where it is
	# not the one the first file names, and the moved package's folder where
	# the tree's libdir is not the default one, which the shipped file names
	# under the default prefix.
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

		MESON
		if [[ $libdir != lib ]]; then
			printf '\n[properties]\npkg_config_libdir = [%s]\n' "$(quoted meson "$pkgconfig_dir")"
		fi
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
# file systems, in a mount namespace of its own, where the moved tree also
# stands at the default prefix, /usr/local.
hidden() {
	local as_root=()
	[[ $EUID -eq 0 ]] || as_root=(--map-root-user)
	unshare --mount "${as_root[@]}" -- bash -c '
		set -e
		for dir in "$1" "$2"; do
			[[ ! -d $dir ]] || mount -t tmpfs -o ro hidden "$dir"
		done
		mount --bind "$3" /usr/local
		shift 3
		cd /
		exec "$@"' hidden "$build_dir" "$source_dir" "$moved" "$@"
}

if ! hidden "${build[@]}" >"$work/build.log" 2>&1; then
	echo "the $how build of examples/$example failed:"
	cat "$work/build.log"
	exit 1
fi
# Meson's warnings are of the cross file's gaps, such as a tool unnamed.
warned=$(grep -i '^warning' "$work/build.log" || true)
expect "the $how build of examples/$example warns of nothing${warned:+: $warned}" test -z "$warned"
# What a build in the example's own folder leaves there is ignored.
if [[ $how == make ]]; then
	for file in $(cd "$work/build" && ls -A); do
		[[ -e $work/sources/$example/$file ]] && continue
		expect "make leaves examples/$example/$file, which the tree ignores" \
			grep -qxF "/examples/$example/$file" "$source_dir/.gitignore"
	done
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
