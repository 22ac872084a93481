#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""The proof's verdict on hand-written objects (tests/objects/NAME.S):

    object_verdicts.py --cc CC --prove PROVE --source S --file F OBJECT.S...
    object_verdicts.py --prove PROVE --source S --file F --prefix P
                       --expect EXPECT [--methods M...] [--lengths L] OBJECT.o...

Each object is the routine in a shape that a compiler or a linker makes of
it, right or wrong, and says in its head comment what the proof must say:

    expect: proved                  every method proves it;
    expect: violated: CLAIM         the proof fails, and every method that
                                    fails names CLAIM (a regular expression)
                                    alone, with no refusal;
    expect: refused: TEXT           the proof refuses it, each refusal or
                                    failure naming TEXT (a regular
                                    expression), and nothing is violated.

Optional lines: `lengths: 0-4`, the bounded proof's lengths (0-4 unless
given); `methods: null body`, the methods run (all unless given);
`linker: unchecked`, the proof without its check against ld, so that an
object made for another rule shows that rule alone rejects it (and
`symbols: unchecked` without the check of its symbols); `edit: NAME
ARGS`, an edit of the assembled ELF file (EDITS below) for what the
assembler cannot write; `form: kernel`, the kernel's form, whose names
carry no prefix. Each object is assembled by CC (the GNU assembler,
through the preprocessor, with a stack note that is not executable, as
the compilers give) with PREFIX zelkns_, CHECK_LINE the source's null
check and CHECK_FILE the file as the build passes it (PREFIX empty in
the kernel's form). A built object
(OBJECT.o, OBJECT.pico) is taken as it is, with the expectation and the run that the
options give. tools/prove runs each, and its output and its exit status
must agree, on every run: one verdict for each method run, the ending's
counts, the lengths that a bounded proof names, the last line, which says
what a partial run left out ("partial: proved ..." if all that ran proved,
"partial: ran ..." if not), the values that a violation of the result
shows, and the status (tools/ppc/status.py): VIOLATED if a claim is
violated, else REFUSED if a method was refused, else PROVED for a run of
the whole contract and PARTIAL for a run that leaves a method, a default
length or the linker's check out.
Ends with "N passed, N failed"; a run that checked nothing fails.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
import tally  # noqa: E402
from ppc import elf, report, status  # noqa: E402

PREFIX = "zelkns_"
METHODS = ("body", "null", "inductive", "bounded")
WHOLE_LENGTHS = range(0, 17)  # the default bounded proof's, both ends included
ENDING = re.compile(r"^(\d+) passed, (\d+) failed$", re.M)
DIRECTIVE = re.compile(r"^\s*\*?\s*(expect|lengths|methods|edit|linker|symbols|form):\s*(.*?)\s*$", re.M)
# A failure or a refusal starts with its method's name; a proof with its own words.
VERDICT = re.compile(r"^(ok|FAIL|REFUSED) +(?:(\w+): )?(.*)$")

# An edit takes the file's bytes and the directive's arguments, and gives
# the new bytes.
EDITS = {}

# A section header's fields that `set` writes.
HEADER_FIELDS = ("type", "flags", "link", "info", "align", "entsize")


def edit_set(raw, section, field, value):
    """set SECTION FIELD VALUE: a field of the one section of that name
    written; VALUE is a number, +N or -N from the field's value, or the
    name of a section (its index)."""
    if field not in HEADER_FIELDS:
        raise SystemExit(f"edit set: no field {field} (one of {', '.join(HEADER_FIELDS)})")
    out = elf.Editor(raw)
    names = [h.name for h in out.headers()]
    if names.count(section) != 1:
        raise SystemExit(f"edit set: {names.count(section)} sections named {section}")
    if value in names:
        new = names.index(value)
    elif value[0] in "+-":
        new = out.section(section, field) + int(value, 0)
    else:
        new = int(value, 0)
    out.set_section(section, field, new)
    return out.bytes()


def edit_rename(raw, old, new):
    """rename OLD NEW: the one symbol name OLD in the string tables made NEW,
    of the same length."""
    old, new = b"\0" + old.encode() + b"\0", b"\0" + new.encode() + b"\0"
    if len(old) != len(new) or raw.count(old) != 1:
        raise SystemExit(f"edit rename: {raw.count(old)} names {old!r}, or {new!r} of another length")
    return raw.replace(old, new)


def edit_eflags(raw, value):
    """eflags VALUE: the ELF header's e_flags written."""
    out = elf.Editor(raw)
    out.set_header("flags", int(value, 0))
    return out.bytes()


def edit_ident(raw, index, value):
    """ident INDEX VALUE: the byte e_ident[INDEX] of the ELF header written."""
    out = elf.Editor(raw)
    out.set_ident(int(index, 0), int(value, 0))
    return out.bytes()


EDITS.update(set=edit_set, rename=edit_rename, eflags=edit_eflags, ident=edit_ident)


def directives(path):
    with open(path) as f:
        text = f.read()
    out = {}
    for key, value in DIRECTIVE.findall(text):
        out.setdefault(key, []).append(value)
    return out


def build(args, path, tmp, edits, prefix=PREFIX):
    if not args.cc:
        raise SystemExit(f"{path}: --cc is needed to assemble it")
    args.cc = args.cc.split(";") if isinstance(args.cc, str) else args.cc
    out = os.path.join(tmp, os.path.basename(path)[:-2] + ".o")
    line = report.check_line(args.source)
    subprocess.run(args.cc + ["-c", "-x", "assembler-with-cpp", "-Wa,-mregnames", "-Wa,--noexecstack",
                              f"-I{os.path.dirname(os.path.abspath(path))}",
                              f"-DPREFIX={prefix}", f"-DCHECK_LINE={line}",
                              f'-DCHECK_FILE="{args.file}"', path, "-o", out], check=True)
    for edit in edits:
        name, *rest = edit.split()
        with open(out, "rb") as f:
            raw = f.read()
        with open(out, "wb") as f:
            f.write(EDITS[name](raw, *rest))
    return out


def verdicts(output):
    """(method, "ok" | "FAIL" | "REFUSED", text) of each verdict printed."""
    out = []
    for line in output.splitlines():
        m = VERDICT.match(line)
        if m:
            out.append((m.group(2), m.group(1), m.group(3)))
    return out


def lengths_of(text):
    lo, _, hi = text.partition("-")
    return range(int(lo), int(hi or lo) + 1)


def partial_line(last, whole, failed, methods, linker_checked, symbols_checked=True):
    """Why the last line of a run is not what it owes, or None: a whole
    run's is no "partial:" line; a partial run's says whether all that ran
    proved, and names what it left out: each method, the linker's picture
    when its check was left out, and the symbols when theirs was."""
    if whole:
        return "a whole run ends with no partial line" if last.startswith("partial: ") else None
    said = "partial: ran " if failed else "partial: proved "
    if not last.startswith(said):
        return f"it must start {said!r}"
    left = last.partition("; not run: ")[2].split(", ")
    for m in METHODS:
        if (m in left) != (m not in methods):
            return f"{m} {'not ' if m in methods else ''}named as not run"
    if ("the linker's picture" in left) == linker_checked:
        return f"the linker's picture {'' if linker_checked else 'not '}named as not run"
    if ("the symbols" in left) == symbols_checked:
        return f"the symbols {'' if symbols_checked else 'not '}named as not run"
    return None


# A violation of the result in the bounded proof, as tools/prove shows it:
# what was returned, what was expected, and the string.
RESULT = re.compile(r"violated: the result: returned (\S+)(?: \(0x[0-9a-f]+\))?, expected (\S+)"
                    r"(?: \(0x[0-9a-f]+\))? \(L=(\d+), ch=(0x[0-9a-f]+), bytes ([0-9a-f ]+)\)")


def result_values(text):
    """Why a violation of the result shows values that are not its own, or
    None: the expected value must be the last byte equal to ch's low byte,
    the terminator included, or null, and the value returned another."""
    m = RESULT.search(text)
    if not m:
        return None
    got, want, _, ch, data = m.groups()
    found = [i for i, b in enumerate(data.split()) if int(b, 16) == int(ch, 16) & 0xFF]
    owed = "null" if not found else "p" if found[-1] == 0 else f"p+{found[-1]}"
    if want != owed:
        return f"the violation expects {want}, where the string's last match is {owed}"
    if got == want:
        return f"the violation returned {got}, which it expected"
    return None


def judge(expect, output, exit_status, methods, lengths, linker_checked=True, symbols_checked=True):
    """None when tools/prove's output and status, on a run of `methods`
    (the bounded proof over `lengths`), are what the object expects, else
    why not."""
    found = verdicts(output)
    if not found:
        return "tools/prove printed no verdict"
    failed = [(m, v, t) for m, v, t in found if v != "ok"]
    ran = [m for m, _, _ in found]
    if ran != ["load"] and sorted(ran) != sorted(methods):
        return f"tools/prove ran {methods} and printed verdicts of {ran}"
    ending = ENDING.findall(output)
    if not ending or ending[-1] != (str(len(found) - len(failed)), str(len(failed))):
        return (f"tools/prove's ending {ending[-1:]} is not its {len(found)} verdicts, "
                f"{len(failed)} not proved")
    whole = set(methods) == set(METHODS) and set(WHOLE_LENGTHS) <= set(lengths) and linker_checked \
        and symbols_checked
    last = output.rstrip("\n").rpartition("\n")[2]
    # A refusal to load the object runs no method, and says nothing of one.
    if ran != ["load"]:
        why = partial_line(last, whole, failed, methods, linker_checked, symbols_checked)
        if why:
            return f"a {'whole' if whole else 'partial'} run whose last line is {last!r}: {why}"
    kinds = {v for _, v, _ in failed}
    want = status.VIOLATED if "FAIL" in kinds else status.REFUSED if "REFUSED" in kinds else \
        status.PROVED if whole else status.PARTIAL
    if exit_status != want:
        return (f"tools/prove exited {exit_status}, not {want}, with {len(failed)} verdicts not "
                f"proved ({', '.join(sorted(kinds)) or 'none'}) on a {'whole' if whole else 'partial'} run")
    for method, v, text in found:
        span = f"every length from {lengths[0]} to {lengths[-1]} ({len(lengths)} lengths)"
        if method == "bounded" and v == "ok" and not text.startswith(span):
            return f"the bounded proof proved {text!r}, not {span}"
        why = result_values(text) if v == "FAIL" else None
        if why:
            return f"{method}: {why}: {text}"
    kind, _, what = expect.partition(":")
    what = what.strip()
    if kind == "proved":
        return None if not failed else f"expected proved: {failed}"
    if not failed:
        return f"expected {expect}, but every method proved it"
    for method, v, text in failed:
        if kind == "violated":
            named = re.findall(r"violated: (.*?)(?: \(|: |$)", text)
            if v != "FAIL" or not named or not all(
                    re.fullmatch(what, n) for part in named for n in part.split(", ")):
                return f"expected a violation of {what!r} alone: {method}: {v}: {text}"
        elif kind == "refused":
            if v != "REFUSED" or not re.search(what, text):
                return f"expected a refusal naming {what!r}: {method}: {v}: {text}"
        else:
            return f"unknown expectation {expect!r}"
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("objects", nargs="+")
    ap.add_argument("--cc", help="the target's C compiler driver, GCC's (for OBJECT.S)")
    ap.add_argument("--prove", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--file", required=True)
    ap.add_argument("--ld", help="the target's linker, for tools/prove")
    ap.add_argument("--prefix", default=PREFIX, help="the built objects' prefix")
    ap.add_argument("--expect", help="what a built object expects")
    ap.add_argument("--methods", help="the methods to run on a built object, as `methods:` "
                                      "lists them")
    ap.add_argument("--lengths", help="the bounded proof's lengths on a built object")
    ap.add_argument("--without-linker-check", action="store_true",
                    help="a built object's run without the check against ld, as `linker: "
                         "unchecked` asks")
    args = ap.parse_args()
    passed = failed = 0
    for path in args.objects:
        built = not path.endswith(".S")  # an object as a build made it, .o or .pico
        d = directives(path) if not built else \
            {k: v for k, v in (("expect", [args.expect]), ("methods", [args.methods]),
                               ("lengths", [args.lengths]),
                               ("linker", ["unchecked" if args.without_linker_check else None]))
             if v and v[0] is not None}
        name = os.path.basename(path)
        if len(d.get("expect", [])) != 1:
            print(f"FAIL {name}: {len(d.get('expect', []))} expect lines, not one")
            failed += 1
            continue
        methods = " ".join(d.get("methods", [])).split() or list(METHODS)
        # A hand-written object runs a short bounded proof; a built one the default.
        lengths = d.get("lengths", [report.LENGTHS if built else "0-4"])[0]
        prefix = args.prefix if built else "" if d.get("form", [""])[0] == "kernel" else PREFIX
        with tempfile.TemporaryDirectory() as tmp:
            obj = path if built else build(args, path, tmp, d.get("edit", []), prefix)
            cmd = [args.prove, obj, "--source", args.source, "--file", args.file,
                   f"--prefix={prefix}", "--lengths", lengths]
            cmd += ["--ld", args.ld] if args.ld else []
            checked = d.get("linker", ["checked"])[0] != "unchecked"
            cmd += [] if checked else ["--without-linker-check"]
            symbols = d.get("symbols", ["checked"])[0] != "unchecked"
            cmd += [] if symbols else ["--without-symbol-check"]
            for method in methods:
                cmd += ["--method", method]
            r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        why = judge(d["expect"][0], r.stdout, r.returncode, methods, lengths_of(lengths), checked,
                    symbols)
        if built or why is not None:
            print(r.stdout, end="")
        if why is None:
            print(f"ok   {name}: {d['expect'][0]}")
            passed += 1
        else:
            print(f"FAIL {name}: {why}")
            failed += 1
    return tally.end(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
