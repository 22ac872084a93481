#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The builds that a kernel makes through sys/lib/libkern/libkern.mk, with
# this tree's compiler (tests/build_matrix.txt), built and proved:
#
#   build_matrix.sh build CONFIG check|all
#       builds the objects of make check's subset, or every object, with
#       the fragment under GNU make and BSD make (bmake), which must give
#       the same bytes, and checks each one's symbols: none undefined but
#       kern_assert (no library helper), none mangled
#   build_matrix.sh prove CONFIG OBJECT METHOD [LENGTHS]
#       one proof of one object built so (OBJECT is NAME.FORM), which must
#       prove, unless the table's expect lines declare its verdict
#   build_matrix.sh all CONFIG
#       builds every object, and runs every proof of each, JOBS at a time,
#       with the time that each took
#
# CONFIG is written by tests/CMakeLists.txt: a line a value, "KEY VALUE".
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/tally.sh"
command=$1 config=$2
shift 2

declare -A one=()
cxx=() verdicts=()
while IFS= read -r line; do
	key=${line%% *} value=${line#* }
	case $key in
	cxx) cxx+=("$value") ;;
	verdicts) verdicts+=("$value") ;;
	*) one[$key]=$value ;;
	esac
done <"$config"
compiler=${one[compiler]} out=${one[out]} table=$here/build_matrix.txt

# The table's rows for this compiler, as "NAME FORM SUBSET SETTING".
rows() {
	local name compilers forms subset setting form
	while read -r name compilers forms subset setting; do
		[[ -z $name || $name == \#* || $name == expect ]] && continue
		[[ $compilers == both || $compilers == "$compiler" ]] || continue
		for form in kernel library; do
			[[ $forms == both || $forms == "$form" ]] && echo "$name $form $subset $setting"
		done
	done <"$table"
}

# The verdict that build_matrix.txt's expect lines declare for object $1
# and method $2 (with its lengths, as bounded:0-3), or nothing.
expected() {
	awk -v c="$compiler" -v o="$1" -v m="$2" '$1 == "expect" && $2 == c && $3 == o && $4 == m {
		$1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print; exit }' "$table"
}

object_path() { echo "$out/$1.$([[ $2 == kernel ]] && echo o || echo pico)"; }

build() {
	local subset=$1 name form row_subset setting made
	tally_scratch build-matrix
	# The kernels take the tree through a path without a blank
	# (tests/libkern_mk.sh says why).
	ln -s "${one[source]}" "$work/src"
	outer_make_cleared
	mkdir -p "$out"
	while read -r name form row_subset setting; do
		[[ $subset == all || $row_subset == "$form" ]] || continue
		local object target dir=$work/$name.$form prefix=""
		object=$(object_path "$name" "$form")
		target=strrchr.$([[ $form == kernel ]] && echo o || echo pico)
		[[ $form == library ]] && prefix=${one[prefix]}
		mkdir -p "$dir"
		printf 'include ${LIBKERN_SRCTOP}/sys/lib/libkern/libkern.mk\n' >"$dir/Makefile"
		rm -f "$object"
		# bmake's own rules give CXXFLAGS=-g, which the kernel replaces
		# (CXXFLAGS= first, the row's setting after it).
		mkdir -p "$dir/bmake"
		cp "$dir/Makefile" "$dir/bmake/"
		if ! (cd "$dir" && make LIBKERN_SRCTOP="$work/src" CXX="${cxx[*]}" NM="${one[nm]}" \
			OBJCOPY="${one[objcopy]}" LIBZELK_SYMBOL_PREFIX="$prefix" "$setting" "$target") \
			>"$dir/build.log" 2>&1; then
			fail "$name.$form ($setting): the build failed: $(tail -c 600 "$dir/build.log")"
			continue
		fi
		if (cd "$dir/bmake" && bmake LIBKERN_SRCTOP="$work/src" CXX="${cxx[*]}" NM="${one[nm]}" \
			OBJCOPY="${one[objcopy]}" LIBZELK_SYMBOL_PREFIX="$prefix" CXXFLAGS= "$setting" "$target") \
			>"$dir/bmake.log" 2>&1; then
			expect "$name.$form ($setting): bmake's object is GNU make's, byte for byte" \
				cmp -s "$dir/$target" "$dir/bmake/$target"
		else
			fail "$name.$form ($setting): bmake's build failed: $(tail -c 600 "$dir/bmake.log")"
		fi
		cp "$dir/$target" "$object"
		# Undefined, kern_assert alone, and the GOT's symbol, which the
		# linker defines, in -fpic code.
		made=$("${one[nm]}" --undefined-only --portability "$object" |
			awk '$1 != "_GLOBAL_OFFSET_TABLE_" { print $1 }' | paste -sd ' ')
		expect "$name.$form ($setting): undefined: ${made:-nothing}, ${prefix}kern_assert alone" \
			test "$made" = "${prefix}kern_assert"
		made=$("${one[nm]}" --portability "$object" | awk '$1 ~ /^_Z/ { print $1 }' | paste -sd ' ')
		expect "$name.$form ($setting): no mangled symbol${made:+: $made}" test -z "$made"
	done < <(rows)
	tally_end
}

# One proof, its verdict printed; the exit status says whether it is the
# one owed: proved, or the verdict that the table above declares, as
# tests/object_verdicts.py judges a built object (the verdicts, the ending
# and tools/prove's status together).
prove_one() {
	local object=$1 method=$2 lengths=${3-} name form want
	name=${object%.*} form=${object##*.}
	want=$(expected "$object" "$method${lengths:+:$lengths}")
	local args=(--prefix="$([[ $form == library ]] && echo "${one[prefix]}")"
		--expect "${want:-proved}" --methods "$method")
	[[ -n $lengths ]] && args+=(--lengths "$lengths")
	"${verdicts[@]}" "${args[@]}" "$(object_path "$name" "$form")" || return 1
	[[ -z $want ]] || echo "$object $method: not proved, as declared: $want"
}

all() {
	local jobs=${JOBS:-$(nproc)} results built=0
	(build all) || built=1
	results=$(mktemp -d)
	rows | while read -r name form _; do
		for method in inductive bounded null body; do
			echo "$name.$form $method"
		done
	done | xargs -P "$jobs" -L 1 bash -c '
		start=$EPOCHREALTIME
		"$0" prove "$1" "$3" "$4" >"$2/$3.$4.log" 2>&1
		status=$?
		verdict=$(grep -m 1 -E "^(ok|FAIL|REFUSED) " "$2/$3.$4.log" | tr -s " ")
		tail -n 1 "$2/$3.$4.log" | grep -q ", as declared: " && verdict+=" (as declared)"
		echo "$status $start $EPOCHREALTIME ${verdict:-$(tail -n 1 "$2/$3.$4.log")}" >"$2/$3.$4.result"' \
		"$here/build_matrix.sh" "$config" "$results"
	passed=0 failed=$built
	local file status start end verdict
	for file in "$results"/*.result; do
		read -r status start end verdict <"$file"
		local which seconds
		which=$(basename "$file" .result)
		seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
		if [[ $status -eq 0 ]]; then
			pass "$which, ${seconds} s: $verdict"
		else
			fail "$which, ${seconds} s: $verdict"
			sed 's/^/    /' "${file%.result}.log"
		fi
	done
	rm -rf "$results"
	tally_end
}

case $command in
build) build "$@" ;;
prove) prove_one "$@" ;;
all) all ;;
*) echo "build_matrix.sh: no command $command" >&2; exit 2 ;;
esac
