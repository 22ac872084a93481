#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# make help, which is made from the Makefile's own "## " comment lines: it
# must list every target that the Makefile declares (.PHONY), each once,
# and no target that it lacks; and every setting that it lists must be one
# that the Makefile reads.
#
#   make_help.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
. "$(dirname "$0")/tally.sh"
tally_scratch help
outer_make_cleared

if ! make -s -C "$source_dir" help >"$work/help" 2>&1; then
	fail "make help runs"
	cat "$work/help"
	tally_end
fi
makefile=$source_dir/Makefile
# The targets that the Makefile declares, and those that make help lists:
# the word after make, or all for plain make's line.
declared=$(sed -n '/^\.PHONY:/,/[^\\]$/p' "$makefile" | sed 's/^\.PHONY://; s/\\$//' | tr ' \t' '\n\n' | grep . | LC_ALL=C sort)
listed=$(sed -n '/^Targets:/,/^Settings:/p' "$work/help" | awk -v declared=" $(echo $declared) " '
	$1 == "make" { print (index(declared, " " $2 " ") ? $2 : "all") }' | LC_ALL=C sort)
expect "make help lists every target that the Makefile declares, each once" test "$listed" = "$declared"
[[ $listed == "$declared" ]] || diff <(echo "$declared") <(echo "$listed") |
	sed -n 's/^</    not listed:/p; s/^>/    listed, not declared (or twice):/p'

# Each setting listed is read by the Makefile: as $(NAME), or by name.
settings=$(sed -n '/^Settings:/,$s/^  \([A-Za-z_]*\)=.*/\1/p' "$work/help")
[[ -n $settings ]] || fail "make help lists no setting"
for name in $settings; do
	expect "make help's setting $name is one that the Makefile reads" \
		grep -qE "[$][({]${name}[)}]|[(,]${name}[,)]|value ${name}[)]|^${name} [?:]?=" "$makefile"
done
tally_end
