#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# tools/install-deps, run against a stand-in system: its commands, dpkg's
# records, id and apt-get are stubs on PATH, so that each case sets what is
# installed and who runs it, and apt-get only records how it was called.
# Guards that nothing is installed, and apt-get update never run, when the
# packages are there; that a missing command is named with its Debian
# package; that --check (make install) never installs; and that the build
# group alone asks for no test tool.
#
#   install_deps.sh SOURCE_DIR
set -uo pipefail
script=$1/tools/install-deps
. "$(dirname "$0")/tally.sh"
tally_scratch deps

commands="cmake make powerpc-linux-gnu-g++ powerpc-linux-gnu-objcopy clang qemu-ppc g++ python3 pkg-config meson ninja mandoc bmake groff gcc patch xz taskset"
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

tally_end
