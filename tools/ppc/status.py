# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors

"""tools/prove's exit statuses, the one place that numbers them: a script
that reads a status imports them from here, or asks for one by name:

    python3 tools/ppc/status.py partial      prints 3

It imports nothing, so that any python3 runs it."""
import sys

PROVED = 0  # every method proved every claim, over the whole contract
VIOLATED = 1  # the object broke a claim: it is wrong
USAGE = 2  # the command line, or an object file that cannot be read (argparse's own status)
PARTIAL = 3  # all that ran proved, but the run left part of the contract out
REFUSED = 4  # no claim broken, but the prover could not judge all of it

MEANINGS = (
    (PROVED, "proved: every method proved every claim, over the whole contract"),
    (VIOLATED, "violated: the object broke a claim (a FAIL line names it); it is wrong"),
    (USAGE, "usage: a wrong command line, an object file that cannot be read, or no "
            "python3 that imports z3"),
    (PARTIAL, "partial: all that ran proved, but a method, a default length or the "
              "linker's check was left out, as the last line says"),
    (REFUSED, "refused: no claim broken, but the prover could not judge the object "
              "(a REFUSED line says why): no verdict"),
)
NAMES = {text.partition(":")[0]: status for status, text in MEANINGS}


def of(violated, refused, whole):
    """The status of a run: a broken claim before a refusal, a refusal
    before a part left out."""
    if violated:
        return VIOLATED
    if refused:
        return REFUSED
    return PROVED if whole else PARTIAL


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in NAMES:
        sys.exit(f"usage: status.py {'|'.join(NAMES)}")
    print(NAMES[sys.argv[1]])
