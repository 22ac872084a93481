#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
# make dist, as a packager runs it: in a commit of a copy of the tree (so
# that it runs from a tarball's tree as from a checkout), its tarball must
# unpack into zelk-VERSION/ alone, hold the commit's files and nothing else,
# and come out the same bytes from a clone elsewhere, under another umask,
# git tar.umask and time zone.
#
#   dist.sh SOURCE_DIR VERSION
set -uo pipefail
source_dir=$1 version=$2
. "$(dirname "$0")/tally.sh"
tally_scratch dist
outer_make_cleared
tarball=zelk-$version.tar.gz
one=$work/one
mkdir "$one"
tar -C "$source_dir" --exclude=./build --exclude=./.git --exclude='./zelk-*.tar.gz*' -cf - . | tar -C "$one" -xf -
export GIT_AUTHOR_NAME=zelk GIT_AUTHOR_EMAIL=zelk@invalid GIT_AUTHOR_DATE=2026-01-01T00:00:00Z
export GIT_COMMITTER_NAME=zelk GIT_COMMITTER_EMAIL=zelk@invalid GIT_COMMITTER_DATE=2026-01-01T00:00:00Z
git -C "$one" -c init.defaultBranch=main init -q && git -C "$one" add -A &&
	git -C "$one" commit -q -m "the tree" || { fail "the copy of the tree is committed"; exit 1; }
other="$work/it's another \$copy"
git clone -q "$one" "$other" || { fail "the commit is cloned"; exit 1; }

(umask 022 && make -C "$one" dist) >"$work/one.log" 2>&1
expect "make dist writes $tarball" test -f "$one/$tarball"
[[ -f $one/$tarball ]] || cat "$work/one.log"
# The clone's user has git's tar.umask of 077 as well, which make dist must
# not follow.
git -C "$other" config tar.umask 077
(umask 077 && TZ=Pacific/Kiritimati make -C "$other" dist) >"$work/other.log" 2>&1
expect "make dist writes it again from a clone, under umask 077, git's tar.umask 077 and another time zone" \
	test -f "$other/$tarball"
[[ -f $other/$tarball ]] || cat "$work/other.log"
expect "the two tarballs are the same bytes" cmp "$one/$tarball" "$other/$tarball"

mkdir "$work/unpacked"
tar -xzf "$one/$tarball" -C "$work/unpacked"
top=$(ls -A "$work/unpacked")
expect "it unpacks into zelk-$version/ alone" test "$top" = "zelk-$version"
[[ $top == "zelk-$version" ]] || echo "    it unpacks into: $(echo $top)"
files=$(tar -tzf "$one/$tarball" | grep -v '/$' | LC_ALL=C sort)
committed=$(git -C "$one" ls-files | sed "s#^#zelk-$version/#" | LC_ALL=C sort)
differ=$(diff <(echo "$committed") <(echo "$files") | grep '^[<>]' | head -n 5 | xargs)
expect "it holds the commit's files, under zelk-$version/, and nothing else${differ:+; it differs: $differ}" \
	test "$files" = "$committed"
tally_end
