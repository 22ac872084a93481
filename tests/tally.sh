# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
#
# The tally that the check scripts of tests/ keep, sourced by each: one
# line a check ("ok   WHAT" or "FAIL WHAT"), and at the end the line
# "N passed, N failed", with an exit status that agrees with it. A script
# that checked nothing fails, and one that a step stops early still says
# how far it got, counting the stop as one more failure.
#
#   . "$(dirname "$0")/tally.sh"
#   tally_scratch NAME      a scratch folder, $work, removed at the end
#   pass WHAT / fail WHAT / expect WHAT COMMAND...
#   tally_end               the last line of the script
#   outer_make_cleared      the makes that the script runs run on their own
passed=0 failed=0 tally_summarised=""
pass() { echo "ok   $*"; passed=$((passed + 1)); }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
expect() { if "${@:2}"; then pass "$1"; else fail "$1"; fi; }

tally_scratch() {
	work=$(mktemp -d "${TMPDIR:-/tmp}/zelk-$1.XXXXXX")
	trap 'tally_status=$?; rm -rf "$work"
		[[ -n $tally_summarised ]] ||
			echo "$passed passed, $((failed + (tally_status != 0))) failed"' EXIT
}

# A make that a test runs stands for a user's or a kernel's own make, not one
# under the make that runs the test (make check): the outer make's settings
# (its jobs and jobserver, the variables of its command line, GNU make's long
# options, which bmake cannot read) are dropped from the environment.
outer_make_cleared() { unset MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES; }

tally_end() {
	echo "$passed passed, $failed failed"
	tally_summarised=yes
	[[ $failed -eq 0 && $passed -gt 0 ]]
}
