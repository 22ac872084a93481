#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# Every file of the source tree carries the project's licence line, so that
# a kernel tree or a distribution that takes a file takes its terms with it.
# The fuzzer's seeds are exempt: each is the raw bytes of one input, where a
# line of text would be part of the input.
#
#   tests/licence_lines.sh SOURCE_DIR
set -uo pipefail
src=$1
line='SPDX-License-Identifier: BSD-2-Clause'
passed=0 failed=0
while IFS= read -r -d '' f; do
	rel=${f#"$src"/}
	case $rel in
	tests/fuzz/corpus/*) continue ;;
	esac
	if grep -qF -- "$line" "$f"; then
		passed=$((passed + 1))
	else
		echo "FAIL: $rel has no '$line' line"
		failed=$((failed + 1))
	fi
done < <(find "$src" \( -path "$src/.git" -o -path "$src/build" -o -name __pycache__ \) -prune \
	-o -type f ! -name LICENSE -print0)
echo "$passed passed, $failed failed"
[[ $passed -gt 0 && $failed -eq 0 ]]
