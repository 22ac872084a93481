# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""The ending of every checker of the tree, as tests/tally.sh prints it
for the shell's: "N passed, N failed", after "checked nothing" when there
was nothing to check, which counts as one failure."""


def end(passed, failed):
    """Prints the ending; returns the exit status, 0 only if some check
    passed and none failed."""
    if passed + failed == 0:
        print("checked nothing")
        failed = 1
    print(f"{passed} passed, {failed} failed")
    return 0 if passed and not failed else 1
