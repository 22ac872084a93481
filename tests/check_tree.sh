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
# whole tree. Each of its rules, broken, fails the tree by name: a configure
# or a build that fails, no tests, a test disabled, a declared skip that
# covers no skip, a GoogleTest program that ran no case, a test program
# that no test runs, and no test program at all.
#
#   check_tree.sh SOURCE_DIR
#
# Each stand-in project runs as a tree of its own would, with none of the
# settings of the run that runs this test (make mutants' CHECK_FIRST, make
# check's BUILD_JOBS and TEST_JOBS, make's own, ctest's and cmake's): only
# PATH, and the CHECK_FIRST that a case sets itself.
set -uo pipefail
check_tree=$1/tools/check-tree
unset CHECK_FIRST_ONLY
. "$(dirname "$0")/tally.sh"
tally_scratch check-tree
unset CHECK_FIRST

# run_case NAME WANT_STATUS WANT_SUMMARY TEST...; each TEST is NAME=SHELL.
# WANT_SUMMARY is a glob that the summary line must match. The fixture holds
# the test programs that programs names (tests/NAME_test.cpp each; one,
# stand_in, unless set), the first of which every test's command names, as
# its script's name; extra is CMake code added to the fixture's own.
run_case() {
	local name=$1 want_status=$2 want=$3 test program
	shift 3
	# shellcheck disable=SC2206 # programs is a list of names
	local project=$work/project names=(${programs-stand_in})
	rm -rf "$project"
	mkdir -p "$project/tests"
	for program in "${names[@]}"; do
		: >"$project/tests/${program}_test.cpp"
	done
	{
		echo 'cmake_minimum_required(VERSION 3.25)'
		echo 'project(fixture NONE)'
		echo 'enable_testing()'
		for test in "$@"; do
			echo "add_test(NAME ${test%%=*} COMMAND sh -c \"${test#*=}\" ${names[0]:+${names[0]}_test})"
		done
		[[ " ${*%%=*} " == *" skipped "* ]] && echo 'set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)'
		[[ " ${*%%=*} " == *" disabled "* ]] && echo 'set_tests_properties(disabled PROPERTIES DISABLED TRUE)'
		echo "${extra-}"
	} >"$project/CMakeLists.txt"
	local status summary
	local first=()
	[[ -n ${CHECK_FIRST+set} ]] && first=(CHECK_FIRST="$CHECK_FIRST")
	[[ -n ${CHECK_FIRST_ONLY+set} ]] && first+=(CHECK_FIRST_ONLY="$CHECK_FIRST_ONLY")
	(cd "$project" && env -i PATH="$PATH" "${first[@]}" "$check_tree" Fixture build >"$work/log" 2>&1)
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
rm -f "$work/later-ran"
CHECK_FIRST='^ok$' CHECK_FIRST_ONLY=1 run_case "the first tests alone: their verdict is the tree's" 0 \
	"Fixture (build): passed, 1 tests run first, ^ok\$, alone (CHECK_FIRST_ONLY)" "$ok" "$claim" "$later"
expect "the first tests alone: no other test ran" test ! -e "$work/later-ran"
CHECK_FIRST='^none$' CHECK_FIRST_ONLY=1 run_case "the first tests alone, a pattern that matches none" 1 \
	"Fixture (build): FAILED: CHECK_FIRST_ONLY: ^none\$ matches no test" "$ok"

# Each rule of the tree's, broken once: the tree must fail, and say why.
declared_skip() { printf 'file(WRITE ${CMAKE_BINARY_DIR}/declared-skips.txt "%s\\tno device here\\n")' "$1"; }
extra='message(FATAL_ERROR "broken")' run_case "a configure that fails" 1 \
	"Fixture (build): FAILED: cmake could not configure it" "$ok"
extra='add_custom_target(broken ALL COMMAND false)' run_case "a build that fails" 1 \
	"Fixture (build): FAILED: the build failed" "$ok"
run_case "a tree of no tests" 1 "Fixture (build): FAILED: ctest ran no tests"
run_case "a disabled test" 1 "Fixture (build): FAILED: did not run, and the tree declares no reason: disabled (Disabled)" \
	"$ok" "disabled=true"
extra=$(declared_skip skipped) run_case "a declared skip passes, named" 0 \
	"Fixture (build): passed, 1 of 2 tests, skipped as declared: skipped (no device here)" "$ok" "$skipped"
extra=$(declared_skip disabled) run_case "a declared skip does not cover a disabled test" 1 \
	"Fixture (build): FAILED: did not run, and the tree declares no reason: disabled (Disabled)" "$ok" "disabled=true"
run_case "a GoogleTest program that ran no case" 1 "Fixture (build): FAILED: ran no GoogleTest case: empty" \
	"$ok" "empty=echo '[==========] 0 tests from 0 test suites ran. (0 ms total)'"
programs="stand_in orphan" run_case "a test program that no test runs" 1 \
	"Fixture (build): FAILED: no test runs orphan_test (tests/orphan_test.cpp)" "$ok"
programs="" run_case "no test program at all: the rule's pattern matches nothing" 1 \
	"Fixture (build): FAILED: no test program matches tests/\*_test.cpp" "$ok"

tally_end
