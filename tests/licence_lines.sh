#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# Every file of the source tree carries the project's licence line, so that
# a kernel tree or a distribution that takes a file takes its terms with it.
# The fuzzer's seeds are exempt: each is the raw bytes of one input, where a
# line of text would be part of the input. So are the tarballs that make dist
# writes beside the sources (make distclean removes them).
#
#   tests/licence_lines.sh SOURCE_DIR
set -uo pipefail
src=$1
line='SPDX-License-Identifier: BSD-2-Clause'
. "$(dirname "$0")/tally.sh"
while IFS= read -r -d '' f; do
	rel=${f#"$src"/}
	case $rel in
	tests/fuzz/corpus/* | zelk-*.tar.gz | zelk-*.tar.gz.part) continue ;;
	esac
	if grep -qF -- "$line" "$f"; then
		pass "$rel"
	else
		fail "$rel has no '$line' line"
	fi
done < <(find "$src" \( -path "$src/.git" -o -path "$src/build" -o -name __pycache__ \) -prune \
	-o -type f ! -name LICENSE -print0)
tally_end
