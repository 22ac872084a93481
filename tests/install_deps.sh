#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# tools/install-deps, run against a stand-in system: its commands, dpkg's
# records, id and apt-get are stubs on PATH, so that each case sets what is
# installed and who runs it, and apt-get only records how it was called.
# Guards that nothing is installed, and apt-get update never run, when the
# packages are there; that a missing command is named with its Debian
# package; that --check (make install) never installs; and that the build
# group alone asks for no test tool; that what is missing comes with the
# setting that does without it; and that the test group holds the Debian
# package of every module that the Python of tests/ and tools/ imports
# from outside the standard library and the tree (bench/'s, the test or
# the bench group). Then the Makefile's targets, each run with
# INSTALL_DEPS=no as root on a system with nothing installed: each names
# the packages of the groups that it needs, as the table below holds them,
# before it runs anything else, ends with the line that says nothing was
# installed, and apt-get never runs.
#
#   install_deps.sh SOURCE_DIR
set -uo pipefail
# Each case says whether it gives INSTALL_DEPS: the outer run's own setting
# (make check INSTALL_DEPS=no exports it) is not one of them.
unset INSTALL_DEPS
source_dir=$1
script=$source_dir/tools/install-deps
. "$(dirname "$0")/tally.sh"
tally_scratch deps

commands="cmake make powerpc-linux-gnu-g++ powerpc-linux-gnu-objcopy clang qemu-ppc g++ python3 pkg-config meson ninja mandoc bmake groff git gcc patch xz taskset"
# run_case NAME EXPECT_STATUS EXPECT_APT EXPECT_MESSAGE UID MISSING -- ARGS...
# MISSING: the commands and the packages (by dpkg) that are not there.
# EXPECT_APT: what apt-get was called with, one call a line ("" for never).
run_case() {
	local name=$1 want_status=$2 want_apt=$3 want_message=$4 uid=$5 missing=$6
	shift 7
	local bin=$work/bin
	rm -rf "$bin" "$work/apt"
	mkdir -p "$bin"
	for c in $commands; do
		[[ " $missing " == *" $c "* ]] || printf '#!/bin/sh\n' >"$bin/$c"
	done
	printf '#!/bin/sh\necho %s\n' "$uid" >"$bin/id"
	printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/apt" >"$bin/apt-get"
	printf '#!/bin/sh\ncase " %s " in *" $3 "*) exit 1;; esac\nprintf "install ok installed"\n' "$missing" >"$bin/dpkg-query"
	chmod +x "$bin"/*
	local out status apt problems=""
	out=$(PATH=$bin /bin/bash "$script" "$@" 2>&1)
	status=$?
	apt=$(cat "$work/apt" 2>/dev/null)
	[[ $status -eq $want_status ]] || problems+=" exit status $status, not $want_status;"
	[[ $apt == "$want_apt" ]] || problems+=" apt-get called as [$apt], not [$want_apt];"
	[[ -z $want_message || $out == *"$want_message"* ]] || problems+=" no \"$want_message\" in its output;"
	if [[ -z $problems ]]; then
		pass "$name"
	else
		fail "$name:$problems"
		printf '%s\n' "$out" | sed 's/^/    /'
	fi
}

install="install -y --no-install-recommends"
#        case                                 status apt-get calls                               message                                                                        uid missing                        args
run_case "all there, as root: nothing run"    0 ""                                               ""                                                                             0 ""                             -- build clang test bench
run_case "compiler missing, not root"         1 ""                                               "powerpc-linux-gnu-g++ not found: install the Debian package g++-powerpc-linux-gnu" 1000 "powerpc-linux-gnu-g++" -- build
run_case "qemu missing, as root: installed"   0 "update
$install qemu-user"                                                                                   ""                                                                             0 "qemu-ppc"                     -- build test
run_case "qemu missing, --check: reported"    1 ""                                               "qemu-ppc not found: install the Debian package qemu-user"                  0 "qemu-ppc"                     -- --check build test
run_case "a module's package missing"         1 ""                                               "the Debian package python3-z3 is not installed"                              1000 "python3-z3"                -- test
run_case "the objects alone need no test tool" 0 ""                                              ""                                                                             0 "qemu-ppc python3-z3 clang"    -- build
run_case "no group named"                     2 ""                                               "usage"                                                                        0 ""                             --
run_case "a test tool missing: what does without it" 1 ""                                         "plain make, or BUILD_TESTING=OFF, builds the objects without them"           1000 "meson"                   -- build test
run_case "clang missing: what does without it" 1 ""                                              "COMPILER=gcc builds GCC's objects without clang"                             1000 "clang"                   -- build clang
run_case "--missing lists, and succeeds"      0 ""                                               "qemu-ppc meson"                                                               0 "qemu-ppc meson"               -- --missing build test
run_case "--missing, all there: says nothing" 0 ""                                               ""                                                                             0 ""                             -- --missing build test

# The Makefile's targets, run by the real make in a folder that holds only
# the Makefile and what it reads before its first recipe line, on a stand-in
# system with nothing installed: the tools that make and the script run
# with, stubs of id (root), dpkg-query (nothing installed) and apt-get.
mkdir -p "$work/tree/tools" "$work/none"
cp "$source_dir/Makefile" "$source_dir/CMakeLists.txt" "$work/tree/"
cp "$script" "$work/tree/tools/"
for c in bash sed nproc; do ln -s "$(command -v $c)" "$work/none/$c"; done
printf '#!/bin/sh\necho 0\n' >"$work/none/id"
printf '#!/bin/sh\nexit 1\n' >"$work/none/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/apt" >"$work/none/apt-get"
chmod +x "$work/none"/*
outer_make_cleared
nothing_installed() { PATH=$work/none "$@" 2>&1; }
# The packages that a run says to install, sorted, one a line.
named() { sed -n 's/^ *apt-get update && apt-get install -y --no-install-recommends //p' | tr ' ' '\n' | LC_ALL=C sort -u; }
declare -A group_packages=()
for group in build clang test bench; do
	group_packages[$group]=$(nothing_installed "$script" --check $group | named)
	[[ -n ${group_packages[$group]} ]] || fail "tools/install-deps --check $group names no package, with nothing installed"
done

# The modules imported, by the folders whose files import them: Debian's
# python3-MODULE must be in the group that those files' runs install.
imported() {
	(cd "$source_dir" && find . -path ./build -prune -o -name '*.py' -printf '%P\0' |
		/usr/bin/python3 -c '
import ast, os, sys
files = [f for f in sys.stdin.read().split("\0") if f.endswith(".py")]
local = {os.path.splitext(os.path.basename(f))[0] for f in files}
local |= {os.path.dirname(f).split("/")[-1] for f in files if f.endswith("/__init__.py")}
modules = set()
for f in files:
    if f.split("/")[0] not in sys.argv[1:]:
        continue
    for node in ast.walk(ast.parse(open(f).read(), f)):
        if isinstance(node, ast.Import):
            modules |= {a.name.split(".")[0] for a in node.names}
        elif isinstance(node, ast.ImportFrom) and node.level == 0:
            modules.add(node.module.split(".")[0])
print("\n".join(sorted(m for m in modules if m not in sys.stdlib_module_names and m not in local)))' "$@")
}
modules_case() {
	local folders=$1 groups=$2 modules module missing="" g
	modules=$(imported $folders)
	for module in $modules; do
		for g in $groups; do
			grep -qx "python3-${module,,}" <<<"${group_packages[$g]}" && continue 2
		done
		missing+=" python3-${module,,}"
	done
	if [[ -z $modules ]]; then
		fail "the Python of $folders imports no module from outside: the search found nothing"
	elif [[ -z $missing ]]; then
		pass "the modules that $folders import ($(echo $modules)): their packages are in the groups $groups"
	else
		fail "the modules that $folders import: the groups $groups lack$missing"
	fi
}
modules_case "tests tools" "test"
[[ -z $(imported bench) ]] || modules_case "bench" "test bench"

# make_case TARGET_AND_SETTINGS -- GROUPS: what make, so run, must name.
make_case() {
	local args=$1 groups=$3 out status want apt last problems=""
	rm -f "$work/apt"
	# shellcheck disable=SC2086 # the target and its settings, as a user types them
	out=$(nothing_installed /usr/bin/make -C "$work/tree" $args INSTALL_DEPS=no)
	status=$?
	apt=$(cat "$work/apt" 2>/dev/null)
	want=$(for g in $groups; do echo "${group_packages[$g]}"; done | LC_ALL=C sort -u)
	[[ $status -ne 0 ]] || problems+=" it succeeded, with nothing installed;"
	[[ -z $apt ]] || problems+=" apt-get ran, as [$apt];"
	[[ $(named <<<"$out") == "$want" ]] || problems+=" it named [$(named <<<"$out" | xargs)], not the packages of $groups;"
	last=$(grep -v '^make\(\[[0-9]*\]\)\?: ' <<<"$out" | tail -n 1)
	[[ $last == "$closing" ]] || problems+=" its last line, make's own aside, is [$last], not [$closing];"
	if [[ -z $problems ]]; then
		pass "make ${args:-(all)} INSTALL_DEPS=no: names the packages of $groups, installs none"
	else
		fail "make ${args:-(all)} INSTALL_DEPS=no:$problems"
		printf '%s\n' "$out" | sed 's/^/    /'
	fi
}
closing="(INSTALL_DEPS=no: nothing was installed)"
#         target and settings     groups
make_case ""                       -- "build"
make_case "BUILD_TESTING=OFF"      -- "build"
make_case "COMPILER=clang"         -- "build clang"
make_case "check"                  -- "build clang test"
make_case "bench"                  -- "build test bench"
make_case "bench COMPILER=clang"   -- "build clang test bench"
make_case "fuzz"                   -- "build clang test"
make_case "mutants"                -- "build clang test bench"
make_case "distcheck"              -- "build clang test"
make_case "prove-builds"           -- "build clang test"
make_case "install"                -- "build"
make_case "uninstall"              -- "build"
# Without the setting, the same make as root installs: so the stub sees
# apt-get when it runs.
rm -f "$work/apt"
nothing_installed /usr/bin/make -C "$work/tree" >/dev/null
installed=$(sed -n "s/^$install //p" "$work/apt" 2>/dev/null | tr ' ' '\n' | LC_ALL=C sort -u)
expect "make as root, INSTALL_DEPS not given: apt-get installs the build group, and no test tool" \
	test "$installed" = "$(printf '%s\n' ${group_packages[build]} | LC_ALL=C sort -u)"

tally_end
