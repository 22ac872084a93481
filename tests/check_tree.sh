#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# tools/check-tree's summary line, on a small project of stand-in tests:
# a tree passes only when all ran and passed; a proof that the solver
# refused at its resource limit is named apart from a claim that failed,
# with its refusal, so that the line never reads as a wrong object; a test
# that skipped itself, undeclared, fails the tree. With CHECK_FIRST, a
# failure among its tests is the verdict and the others do not run, while
# tests that pass, or a pattern that matches none, leave the verdict to the
# whole tree.
#
#   check_tree.sh SOURCE_DIR
set -uo pipefail
check_tree=$1/tools/check-tree
. "$(dirname "$0")/tally.sh"
tally_scratch check-tree

# run_case NAME WANT_STATUS WANT_SUMMARY TEST...; each TEST is NAME=SHELL.
# WANT_SUMMARY is a glob that the summary line must match.
run_case() {
	local name=$1 want_status=$2 want=$3 test
	shift 3
	local project=$work/project
	rm -rf "$project"
	mkdir -p "$project"
	{
		echo 'cmake_minimum_required(VERSION 3.25)'
		echo 'project(fixture NONE)'
		echo 'enable_testing()'
		for test in "$@"; do
			echo "add_test(NAME ${test%%=*} COMMAND sh -c \"${test#*=}\")"
		done
		[[ " ${*%%=*} " == *" skipped "* ]] && echo 'set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)'
		[[ " ${*%%=*} " == *" disabled "* ]] && echo 'set_tests_properties(disabled PROPERTIES DISABLED TRUE)'
	} >"$project/CMakeLists.txt"
	local status summary
	(cd "$project" && "$check_tree" Fixture build >"$work/log" 2>&1)
	status=$?
	summary=$(cat "$project/build/check-summary.txt" 2>/dev/null)
	# shellcheck disable=SC2053 # the summary is matched against a glob
	if [[ $status -eq $want_status && $summary == $want ]]; then
		pass "$name"
	else
		fail "$name: exit status $status (wanted $want_status), summary:"
		echo "    $summary"
		echo "  wanted: $want"
	fi
}

ok='ok=echo ok'
claim='claim=echo FAIL inductive, every length: the return: not the result && exit 1'
refused='refused=echo FAIL bounded, lengths 0-16: refused: the solver reached its resource limit && exit 1'
skipped='skipped=exit 77'
# The proof's own tally: a refusal on a line of its own kind.
tallied='tallied=echo REFUSED bounded: refused: resource limit 1000 reached && echo 0 passed, 1 failed && exit 1'
run_case "all passed" 0 "Fixture (build): passed, 2 of 2 tests" "$ok" "ok2=true"
run_case "a failed claim and a refusal, named apart" 1 \
	"Fixture (build): FAILED: 2 of 3 tests failed: claim; refused by the solver at its limit, not a failed claim: refused (bounded, lengths 0-16: refused: the solver reached its resource limit)" \
	"$ok" "$claim" "$refused"
run_case "a refusal alone is no failed claim" 1 \
	"Fixture (build): FAILED: 1 of 2 tests failed: refused by the solver at its limit, not a failed claim: refused (*)" \
	"$ok" "$refused"
run_case "a refusal as the proof's tally prints it" 1 \
	"Fixture (build): FAILED: 1 of 2 tests failed: refused by the solver at its limit, not a failed claim: tallied (bounded: refused: resource limit 1000 reached)" \
	"$ok" "$tallied"
run_case "an undeclared skip fails" 1 "Fixture (build): FAILED: did not run, and the tree declares no reason: skipped*" \
	"$ok" "$skipped"

# The first tests' verdict stands alone; a later test would leave a mark.
later="later=touch $work/later-ran"
CHECK_FIRST='^claim$' run_case "a failure among the first tests, the others not run" 1 \
	"Fixture (build): FAILED: 1 of 1 tests failed: claim (among the tests run first, ^claim\$; the others not run)" \
	"$ok" "$claim" "$later"
expect "a failure among the first tests: no later test ran after it" test ! -e "$work/later-ran"
CHECK_FIRST='^skipped$' run_case "an undeclared skip among the first tests" 1 \
	"Fixture (build): FAILED: did not run, and the tree declares no reason: skipped (Skipped) (among the tests run first*" \
	"$ok" "$skipped"
CHECK_FIRST='^disabled$' run_case "first tests that are all disabled" 1 \
	"Fixture (build): FAILED: did not run, and the tree declares no reason: disabled (Disabled) (among the tests run first*" \
	"$ok" "disabled=true"
CHECK_FIRST='^ok$' run_case "first tests that pass leave the verdict to the whole tree" 1 \
	"Fixture (build): FAILED: 1 of 2 tests failed: claim" "$ok" "$claim"
CHECK_FIRST='^none$' run_case "a pattern that matches no test, the whole tree run" 0 \
	"Fixture (build): passed, 1 of 1 tests" "$ok"

tally_end
