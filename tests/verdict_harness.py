#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""What tools/prove says, and the harness that reads it, held to their rules:

    verdict_harness.py --prove PROVE --ld LD --source S --file F --prefix P OBJECT
                       --inline-plt KERNEL_OBJECT

- tools/prove's command: --help lists every exit status of
  tools/ppc/status.py and names no module of its own; a command line that
  is wrong, or an object file that cannot be read, is a usage error, with
  no verdict; a file that is no object is refused, not violated; each
  method that proves lists its claims by name, each a row of the
  contract's table (contract.CLAIMS), and every row is listed by each
  method that makes it, on OBJECT or, for an inline PLT call's, on
  KERNEL_OBJECT (built with -fno-plt, without a prefix); every row is made
  by the engine's functions that the row names, and by no other, which
  name each claim by its key;
- the verdict checker (object_verdicts.py) with stand-in provers, each the
  real one on OBJECT with its output or its status made wrong in one way:
  every one must fail the checker, and the real one pass it;
- build_matrix.sh prove, whose status is the verdict checker's;
- the tallies (tests/tally.sh, tools/tally.py): a checker that checked
  nothing fails.

Ends with "N passed, N failed"; a run that checked nothing fails.
"""
import argparse
import ast
import os
import re
import stat
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(here)
sys.path.insert(0, os.path.join(top, "tools"))
import tally  # noqa: E402
from ppc import contract as C  # noqa: E402
from ppc import status  # noqa: E402

VERDICT = re.compile(r"^(ok|FAIL|REFUSED) ", re.M)


class Checks:
    def __init__(self):
        self.passed = self.failed = 0

    def expect(self, what, good, detail=""):
        if good:
            self.passed += 1
            print(f"ok   {what}")
        else:
            self.failed += 1
            print(f"FAIL {what}")
            if detail:
                print("    " + detail.rstrip("\n").replace("\n", "\n    "))


def run(cmd, env=None, cwd=None):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       env=env, cwd=cwd)
    return r.returncode, r.stdout


# -- tools/prove's command line
def command_line(args, checks, tmp):
    code, out = run([args.prove, "--help"])
    listed = all(re.search(rf"^\s*{n}\s+{re.escape(text.partition(':')[0])}:", out, re.M)
                 for n, text in status.MEANINGS)
    checks.expect("--help exits 0 and lists every exit status by number and name",
                  code == 0 and listed, out)
    internal = re.findall(r"\b[\w/]+\.py\b|\bppc\b", out)
    checks.expect("--help names no module of the prover's own", not internal, f"names {internal}")
    not_object = os.path.join(tmp, "not-an-object.o")
    with open(not_object, "w") as f:
        f.write("not an ELF file\n")
    cases = [
        ("an object file that does not exist", [os.path.join(tmp, "missing.o")], status.USAGE),
        ("an object file that cannot be read (a folder)", [tmp], status.USAGE),
        ("lengths the wrong way round", [args.object, "--lengths", "5-3"], status.USAGE),
        ("lengths that are no numbers", [args.object, "--lengths", "all"], status.USAGE),
        ("a --source without one null check, for the null path",
         [args.object, "--method", "null", "--source", not_object], status.USAGE),
        ("a file that is no object", [not_object, "--prefix", args.prefix], status.REFUSED),
    ]
    for what, argv, want in cases:
        code, out = run([args.prove] + argv + ["--ld", args.ld])
        verdicts = VERDICT.findall(out)
        good = code == want and (verdicts == [] if want == status.USAGE else verdicts == ["REFUSED"])
        checks.expect(f"{what}: exits {want}" + (", no verdict" if want == status.USAGE else
                                                 ", refused"), good, f"exit {code}:\n{out}")


# The engine's files that make claims, by key (contract.claim, violated(),
# concrete.Monitor.fail): each key is a row of contract.CLAIMS.
MAKERS = ("prove.py", "contract.py", "concrete.py")


def made_by():
    """Where the engine's files make each claim, by key: {key: {"module.Class.function"}},
    from the strings given to violated(), claim(), fail(), a list of broken
    claims (append) and the (claim, fact) pairs of check(), and those of the
    contract's functions that give (claim, fact) pairs and the null path's
    arguments."""
    made = {}

    def strings(node):
        return {n.value for n in ast.walk(node) if isinstance(n, ast.Constant) and isinstance(n.value, str)}

    def visit(node, where):
        for child in ast.iter_child_nodes(node):
            if isinstance(child, (ast.FunctionDef, ast.ClassDef)):
                visit(child, where + [child.name])
                continue
            found = set()
            for n in [child] + list(ast.walk(child)):
                if isinstance(n, ast.Call):
                    func = n.func.id if isinstance(n.func, ast.Name) else \
                        n.func.attr if isinstance(n.func, ast.Attribute) else ""
                    if func in ("violated", "claim", "Claim", "fail", "append"):
                        found |= {text for a in n.args[:1] for text in strings(a)}
                    elif func == "check" and len(n.args) >= 3:
                        found |= {text for t in ast.walk(n.args[2]) if isinstance(t, ast.Tuple)
                                  for text in strings(t.elts[0])}
            if where[0] == "contract" and len(where) > 1 and \
                    (where[-1].endswith("_claims") or where[-1] in ("kept", "null_arguments")):
                found |= strings(child)
            for text in found:
                made.setdefault(text, set()).add(".".join(where))

    for name in MAKERS:
        with open(os.path.join(top, "tools", "ppc", name)) as f:
            visit(ast.parse(f.read()), [name[:-3]])
    return made


def ungrouped(name):
    """A listed name as the claims it stands for: the kept registers,
    listed as one ('r1, r2, r13 to r31 and CR bits 8 to 19 kept'), one
    name a register or bit."""
    m = re.fullmatch(r"(r\d.*?)?(?:(?: and )?CR bits (.*))? kept", name)
    if not m or C.read(name):
        return [name]

    def numbers(text):
        out = []
        for piece in text.split(", "):
            lo, _, hi = piece.partition(" to ")
            out += range(int(lo.lstrip("r")), int((hi or lo).lstrip("r")) + 1)
        return out
    return [f"r{n} kept" for n in numbers(m[1] or "")] + \
        [f"CR bit {n} kept" for n in (numbers(m[2]) if m[2] else [])]


def claims_listed(args, checks):
    listed = {}
    for method, extra in (("body", []), ("null", []), ("inductive", []),
                          ("bounded", ["--lengths", "0-1"])):
        code, out = run([args.prove, args.object, "--prefix", args.prefix, "--source", args.source,
                         "--file", args.file, "--ld", args.ld, "--method", method] + extra)
        lines = re.findall(rf"^ok +{method}: .*\n +claims proved: (.*)$", out, re.M)
        listed[method] = lines[0].split("; ") if lines else []
        checks.expect(f"a proved method lists its claims by name: {method}, "
                      f"{len(listed[method])} claims", code == status.PARTIAL and len(lines) == 1, out)
    code, out = run([args.prove, args.inline_plt, "--prefix=", "--source", args.source,
                     "--file", args.file, "--ld", args.ld, "--method", "null"])
    inline = re.findall(r"^ok +null: .*\n +claims proved: (.*)$", out, re.M)
    checks.expect("the null path of an inline PLT call lists its claims",
                  code == status.PARTIAL and len(inline) == 1, out)
    # Each method's claims, read back into the table's keys.
    names = dict(listed, null=listed["null"] + [n for i in inline for n in i.split("; ")])
    read = {m: [C.read(w) for n in ns for w in ungrouped(n)] for m, ns in names.items()}
    unknown = sorted({w for ns in names.values() for n in ns for w in ungrouped(n) if not C.read(w)})
    checks.expect("every claim listed is a row of the contract's table", not unknown, f"unknown: {unknown}")
    missing = []
    for key, row in C.CLAIMS.items():
        for method in row.methods:
            got = [c for c in read[method] if c is not None and c.key == key]
            want = len(row.each[1]) if row.each else 1
            if len(set(got)) < want:
                missing.append(f"{key} ({method})")
    checks.expect(f"every claim of the contract's table ({len(C.CLAIMS)} rows) is listed by each method "
                  "that makes it", not missing, f"not listed: {missing}")
    made = made_by()
    wrong = [f"{k}: the table says {' '.join(sorted(row.by))}, the code {' '.join(sorted(made.get(k, ())))}"
             for k, row in C.CLAIMS.items() if set(row.by) != made.get(k, set())]
    checks.expect(f"every claim of the table is made by the engine ({', '.join(MAKERS)}) where its "
                  "row says, and nowhere else", not wrong, "\n".join(wrong))
    words = sorted(w for w in made if w not in C.CLAIMS and C.read(w) is not None)
    checks.expect("the engine names every claim by its key, never by its words", not words,
                  f"by its words: {words}")
    for m in ("null", "inductive", "bounded"):
        checks.expect(f"{m} lists the stack's rules and the kept registers",
                      {"the back chain", "constant stack use"} <= set(listed[m]) and
                      any(re.search(r"\br1\b.* kept$", n) for n in listed[m]), str(listed[m]))


# -- the verdict checker, with stand-in provers
STANDIN = """#!/bin/sh
# The real prover, its output edited by STANDIN_SED and its status
# STANDIN_FROM made STANDIN_TO.
out=$("$STANDIN_REAL" "$@")
code=$?
printf '%s\\n' "$out" | sed -e "$STANDIN_SED"
[ "$code" = "$STANDIN_FROM" ] && exit "$STANDIN_TO"
exit "$code"
"""


def checker(args, checks, tmp):
    standin = os.path.join(tmp, "standin-prove")
    with open(standin, "w") as f:
        f.write(STANDIN)
    os.chmod(standin, os.stat(standin).st_mode | stat.S_IXUSR)
    verdicts = [sys.executable, os.path.join(here, "object_verdicts.py"), "--prove", standin,
                "--ld", args.ld, "--source", args.source, "--file", args.file]
    proved = ["--prefix", args.prefix, "--expect", "proved", "--methods", "body"]
    refused = ["--prefix", "nothere_", "--expect", "refused: 0 global definitions of the function nothere_strrchr",
               "--methods", "body"]
    unlinked = proved + ["--without-linker-check"]
    n = str
    # (what, the checker's arguments, sed, status from, status to, passes)
    cases = [
        ("the prover as it is: a partial run that proved", proved, "", "", "", True),
        ("a partial run that exits 0", proved, "", n(status.PARTIAL), n(status.PROVED), False),
        ("a partial run that exits as violated", proved, "", n(status.PARTIAL), n(status.VIOLATED), False),
        ("a partial run with no partial line", proved, "/^partial: /d", "", "", False),
        ("a partial run whose partial line names a method run as not run", proved,
         "s/^\\(partial: .*not run: \\)/\\1body, /", "", "", False),
        ("a proved method with no verdict line", proved, "/^ok /d", "", "", False),
        ("an ending that does not count the verdicts", proved,
         "s/^1 passed, 0 failed$/2 passed, 0 failed/", "", "", False),
        ("the prover as it is: a refused run", refused, "", "", "", True),
        ("a refused run whose partial line says proved", refused,
         "s/^partial: ran /partial: proved /", "", "", False),
        ("a refused run that exits as violated", refused, "", n(status.REFUSED), n(status.VIOLATED), False),
        ("a refused run that exits as partial", refused, "", n(status.REFUSED), n(status.PARTIAL), False),
        ("the prover as it is: a run without the linker's check", unlinked, "", "", "", True),
        ("a run without the linker's check that does not say so last", unlinked,
         "s/, the linker's picture$//", "", "", False),
    ]
    for what, argv, sed, frm, to, passes in cases:
        env = dict(os.environ, STANDIN_REAL=args.prove, STANDIN_SED=sed or "b",
                   STANDIN_FROM=frm or "none", STANDIN_TO=to or "0")
        code, out = run(verdicts + argv + [args.object], env=env)
        checks.expect(f"the verdict checker {'passes' if passes else 'fails'} {what}",
                      (code == 0) == passes, f"exit {code}:\n{out}")


# -- build_matrix.sh prove
def build_matrix(checks, tmp):
    for verdict_status, passes in ((0, True), (1, False)):
        config = os.path.join(tmp, f"matrix-{verdict_status}.conf")
        with open(config, "w") as f:
            f.write(f"compiler gcc\nout {tmp}\nprefix zelkns_\nnm nm\nobjcopy objcopy\n"
                    f"verdicts sh\nverdicts -c\nverdicts exit {verdict_status}\n")
        code, out = run([os.path.join(here, "build_matrix.sh"), "prove", config, "O2.kernel", "body"])
        checks.expect(f"build_matrix.sh prove, its verdict checker exiting {verdict_status}: "
                      f"{'passes' if passes else 'fails'}", (code == 0) == passes, f"exit {code}:\n{out}")


# -- the tallies
def tallies(checks, tmp):
    for what, body, passes in (("no check", "", False), ("one check passed", "pass one", True),
                               ("one check failed", "fail one", False),
                               ("one passed, one failed", "pass one; fail two", False)):
        # The script's folder as an argument, never in the script's text:
        # a checkout's path may hold a quote or a "$".
        script = f'. "$1/tally.sh"; {body}{"; " if body else ""}tally_end'
        code, out = run(["bash", "-c", script, "bash", here], cwd=tmp)
        ending = out.rstrip("\n").rpartition("\n")[2]
        checks.expect(f"tally.sh, {what}: {'passes' if passes else 'fails'}, ending {ending!r}",
                      (code == 0) == passes and re.fullmatch(r"\d+ passed, \d+ failed", ending), out)
        counts = {"no check": (0, 0), "one check passed": (1, 0), "one check failed": (0, 1),
                  "one passed, one failed": (1, 1)}[what]
        code, out = run([sys.executable, "-c", f"import sys; sys.path.insert(0, {os.path.join(top, 'tools')!r}); "
                         f"import tally; sys.exit(tally.end{counts})"])
        checks.expect(f"tools/tally.py, {what}: {'passes' if passes else 'fails'}",
                      (code == 0) == passes and (what != "no check" or "checked nothing" in out), out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("object")
    ap.add_argument("--prove", required=True)
    ap.add_argument("--ld", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--file", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--inline-plt", required=True)
    args = ap.parse_args()
    checks = Checks()
    with tempfile.TemporaryDirectory() as tmp:
        command_line(args, checks, tmp)
        claims_listed(args, checks)
        checker(args, checks, tmp)
        build_matrix(checks, tmp)
        tallies(checks, tmp)
    return tally.end(checks.passed, checks.failed)


if __name__ == "__main__":
    sys.exit(main())
