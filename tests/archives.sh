#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# The installed archives, libzelk.a and libkern.a: each beside its form's
# object, holding that object alone, byte for byte, under a header that
# holds no time, owner or group of the build's (ar's D).
#
#   archives.sh BUILD_DIR AR LIBRARY_OBJECT KERNEL_OBJECT
set -euo pipefail
build_dir=$1 ar=$2 library_object=$3 kernel_object=$4

. "$(dirname "$0")/tally.sh"
tally_scratch archives
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /opt/zelk >/dev/null
tree=$work/stage/opt/zelk


# archive, the object it must hold
for pair in "libzelk.a:$library_object" "libkern.a:$kernel_object"; do
	archive=${pair%%:*} object=${pair#*:}
	path=$(find "$tree" -name "$archive")
	expect "$archive is installed, once: $path" test -f "$path"
	[[ -f $path ]] || continue
	expect "$archive lies beside its object, found in ${path%/*}" cmp -s "${path%/*}/strrchr.o" "$object"
	members=$("$ar" t "$path")
	expect "$archive holds strrchr.o alone, found: $members" test "$members" = strrchr.o
	"$ar" p "$path" strrchr.o >"$work/member.o" 2>/dev/null || true
	expect "$archive's strrchr.o is the object as built" cmp -s "$work/member.o" "$object"
	# Each member's header, read raw as every ar writes it: the name (16
	# bytes), the date (12), the owner and the group (6 each), the mode (8)
	# and the size (10); the members follow the 8 bytes of the magic, each
	# padded to an even length.
	headers="" at=8 length=$(stat -c %s "$path")
	while ((at + 60 <= length)); do
		header=$(dd if="$path" bs=1 skip="$at" count=60 2>/dev/null)
		read -r date owner group <<<"${header:16:12} ${header:28:6} ${header:34:6}"
		headers+="${header:0:16} $date $owner $group"$'\n'
		size=$((10#$(tr -d ' ' <<<"${header:48:10}")))
		at=$((at + 60 + size + size % 2))
	done
	stamped=$(awk 'NF && ($(NF - 2) != 0 || $(NF - 1) != 0 || $NF != 0)' <<<"$headers")
	expect "$archive's members carry no time, owner or group, found: $stamped" \
		test -n "$headers" -a -z "$stamped"
done
tally_end
