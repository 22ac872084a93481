#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Holds the tree's documents (its top's *.md) to the code.

    documents.py SOURCE_DIR BUILD_DIR CMAKE

- commands: every `make ...` that a code span or block shows names
  targets that the Makefile it runs (the top's, or -C DIR's) has, and
  settings that it reads; every `tools/NAME ...` is a tool of the tree
  that takes each --option shown, as its --help lists it; every path of
  the tree's own folders that a code span or block names exists, and
  every `ctest -R` pattern shown matches a test of the tree;
- links: every link to a document reaches it, and its #anchor a heading
  there, never the section that holds the link; every picture or other
  link to a file of the tree names one;
- the install list: USING.md's table of what make install puts there is,
  file for file, what cmake --install of BUILD_DIR puts in a scratch
  DESTDIR, read with the tree's prefix and folders;
- figures: what the documents state of the code (the cells at the floor
  that each compiler's object is held to, the instruction bounds, the
  planted faults of each kind) is what the code holds. NEWS.md is read
  newest first: its latest statement of a figure must be the code's.
"""
import ast
import glob
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tally  # noqa: E402

SOURCE, BUILD, CMAKE = sys.argv[1:4]
# The folders of the tree whose paths a document may name as its own.
TREE_FOLDERS = ("tools/", "tests/", "bench/", "cmake/", "examples/")
# make's own variables, which a Makefile reads without naming them.
MAKE_BUILTINS = {"CC", "CXX", "CFLAGS", "CXXFLAGS", "LDFLAGS", "MAKEFLAGS"}

passed = failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {what}")


def documents():
    return sorted(glob.glob(os.path.join(SOURCE, "*.md")))


def code_texts(text):
    """The code of a document: each fenced block, and each inline span
    (which may be wrapped across lines), as (kind, text)."""
    for block in re.findall(r"^```[^\n]*\n(.*?)^```", text, re.S | re.M):
        yield "block", block
    prose = re.sub(r"^```[^\n]*\n.*?^```", "", text, flags=re.S | re.M)
    for span in re.findall(r"`([^`]+)`", prose):
        yield "span", " ".join(span.split())


def commands(kind, code):
    """The shell commands of a code text: a block's lines, joined where a
    line ends in a backslash; a span is one command."""
    if kind == "span":
        return [code]
    return [line for line in code.replace("\\\n", " ").splitlines()
            if line.strip() and not line.lstrip().startswith("#")]


def words(command):
    try:
        return shlex.split(command, comments=True)
    except ValueError:
        return command.split()


def without_settings(ws):
    while ws and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", ws[0]):
        ws = ws[1:]
    return ws


makefiles = {}


def makefile(folder):
    """The targets of FOLDER's Makefile, as make's database lists them,
    and the Makefile's text."""
    if folder not in makefiles:
        # make's database, read with no recipe run, and none of an outer
        # make's flags or settings (make check's) handed down.
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        db = subprocess.run(["make", "-npq", "-C", folder, ".DEFAULT"], capture_output=True,
                            text=True, env=env).stdout
        targets, skip = set(), False
        for line in db.splitlines():
            if line.startswith("# Not a target"):
                skip = True
                continue
            m = re.match(r"^([A-Za-z0-9][^:#=\s]*):(?!=)", line)
            if m and not skip:
                targets.add(m.group(1))
            skip = False
        with open(os.path.join(folder, "Makefile")) as f:
            makefiles[folder] = targets, f.read()
    return makefiles[folder]


def check_make(where, ws):
    folder, args = SOURCE, ws[1:]
    while args and args[0].startswith("-"):
        option = args.pop(0)
        if option == "-C" and args:
            folder = os.path.join(SOURCE, args.pop(0))
    if not os.path.isfile(os.path.join(folder, "Makefile")):
        check(False, f"{where}: make -C {os.path.relpath(folder, SOURCE)}: no Makefile there")
        return
    targets, text = makefile(folder)
    name = os.path.relpath(os.path.join(folder, "Makefile"), SOURCE)
    for arg in args:
        setting = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)=.*", arg)
        if setting:
            variable = setting.group(1)
            check(variable in MAKE_BUILTINS or re.search(rf"\b{variable}\b", text),
                  f"{where}: {' '.join(ws)}: {name} reads no {variable}")
        elif re.fullmatch(r"[a-z][a-z0-9_.-]*", arg):
            check(arg in targets, f"{where}: {' '.join(ws)}: {name} has no target {arg}")


def check_ctest(where, ws):
    """A ctest -R that a document shows matches a test of the tree."""
    pattern = ws[ws.index("-R") + 1]
    ctest = os.path.join(os.path.dirname(CMAKE), "ctest") if os.path.dirname(CMAKE) else "ctest"
    listed = subprocess.run([ctest, "--test-dir", BUILD, "-N", "-R", pattern],
                            capture_output=True, text=True).stdout
    check(re.search(r"^\s*Test +#", listed, re.M),
          f"{where}: {' '.join(ws)}: no test of the tree matches {pattern}")


helps = {}


def check_tool(where, ws):
    tool = os.path.join(SOURCE, ws[0])
    if not (os.path.isfile(tool) and os.access(tool, os.X_OK)):
        check(False, f"{where}: {ws[0]} is no tool of the tree")
        return
    options = [w.split("=")[0] for w in ws[1:] if w.startswith("--")]
    if not options:
        check(True, "")
        return
    if tool not in helps:
        run = subprocess.run([tool, "--help"], capture_output=True, text=True)
        helps[tool] = run.stdout + run.stderr
    for option in options:
        check(re.search(rf"{re.escape(option)}\b", helps[tool]),
              f"{where}: {' '.join(ws)}: {ws[0]} --help lists no {option}")


def check_commands():
    for path in documents():
        name = os.path.basename(path)
        with open(path) as f:
            text = f.read()
        for kind, code in code_texts(text):
            for command in commands(kind, code):
                ws = without_settings(words(command))
                if not ws:
                    continue
                if ws[0] == "make":
                    check_make(name, ws)
                elif ws[0].startswith("tools/") and len(ws) > 1:
                    check_tool(name, ws)
                elif ws[0] == "ctest" and "-R" in ws[:-1]:
                    check_ctest(name, ws)
            for word in code.split():
                word = word.rstrip(",.;:)")
                if word.startswith(TREE_FOLDERS) and not re.search(r"[A-Z]{2,}|[<>$]", word):
                    check(glob.glob(os.path.join(SOURCE, word)),
                          f"{name}: `{word}`: no such path in the tree")


def anchor(heading):
    """A heading's anchor, as the usual Markdown renderers make it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def check_links():
    """Every link to a document of the tree reaches it, and its #anchor a
    heading there; no section links to itself; every other link or picture
    of the tree's own files names one."""
    headings = {}
    for path in documents():
        with open(path) as f:
            headings[os.path.basename(path)] = [
                anchor(h) for h in re.findall(r"^#+ (.*)$", f.read(), re.M)]
    for path in documents():
        name = os.path.basename(path)
        with open(path) as f:
            text = f.read()
        section = ""
        for line in text.splitlines():
            if line.startswith("#"):
                section = anchor(line.lstrip("#"))
            for path in re.findall(r"\]\(([^)#:\s]+)\)", line):
                if not path.endswith(".md"):
                    check(os.path.exists(os.path.join(SOURCE, path)),
                          f"{name}: a link or picture of {path}, which is no file of the tree")
            for target, fragment in re.findall(r"\]\(([A-Z]*[A-Za-z]*\.md)?(?:#([^)]*))?\)", line):
                document = target or name
                if not target and not fragment:
                    continue
                check(document in headings, f"{name}: a link to {document}, which is no document")
                if fragment and document in headings:
                    check(fragment in headings[document],
                          f"{name}: a link to {document}#{fragment}, which is no heading there")
                    check(document != name or fragment != section,
                          f"{name}: the section #{section} links to itself")


def cached(key):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(rf"^{key}:[A-Z]*=(.*)$", line)
            if m:
                return m.group(1)
    return ""


def documented_install():
    """USING.md's install table: the files, under the prefix, with the
    tree's folders and prefix in place of the defaults it names."""
    with open(os.path.join(SOURCE, "USING.md")) as f:
        text = f.read()
    section = text.split("## What make install puts there", 1)[1].split("\n## ", 1)[0]
    table = section.split("| path | what |", 1)[1]
    folders = [("share/doc/zelk/", cached("CMAKE_INSTALL_DOCDIR") or "share/doc/zelk"),
               ("share/man/", cached("CMAKE_INSTALL_MANDIR") or "share/man"),
               ("include/", cached("CMAKE_INSTALL_INCLUDEDIR") or "include"),
               ("lib/", cached("CMAKE_INSTALL_LIBDIR") or "lib")]
    prefix = cached("ZELK_SYMBOL_PREFIX") or cached("SYMBOL_PREFIX")
    files = set()
    for row in table.splitlines():
        cells = row.split("|")
        if len(cells) < 3 or set(cells[1].strip()) <= set("- "):
            continue
        folder = ""
        for path in re.findall(r"`([^`]+)`", cells[1]):
            if "/" in path:
                folder = os.path.dirname(path)
            else:
                path = os.path.join(folder, path)
            for default, setting in folders:
                if path.startswith(default):
                    path = os.path.join(setting, path[len(default):])
                    break
            files.add(path.replace("zelkns_", prefix))
    return files


def check_install():
    documented = documented_install()
    with tempfile.TemporaryDirectory() as stage:
        env = dict(os.environ, DESTDIR=stage)
        run = subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/p"], env=env,
                             capture_output=True, text=True)
        check(run.returncode == 0, f"cmake --install: {run.stderr.strip()}")
        root = os.path.join(stage, "p")
        installed = {os.path.relpath(os.path.join(d, f), root)
                     for d, _, fs in os.walk(root) for f in fs}
    check(installed, "cmake --install put nothing in its DESTDIR")
    for path in sorted(installed - documented):
        check(False, f"USING.md's install list lacks {path}, which cmake --install puts there")
    for path in sorted(documented - installed):
        check(False, f"USING.md's install list names {path}, which cmake --install does not put there")


def constants(module):
    """The module-level constants of a script of the tree, read as
    literals, without running it."""
    with open(os.path.join(SOURCE, module)) as f:
        tree = ast.parse(f.read())
    found = {}
    for node in tree.body:
        if isinstance(node, ast.Assign) and len(node.targets) == 1 and \
                isinstance(node.targets[0], ast.Name):
            try:
                found[node.targets[0].id] = ast.literal_eval(node.value)
            except ValueError:
                pass
    return found


def faults_by_kind():
    """{kind: count} of tests/mutants, the kind the patch name's first word."""
    kinds = {}
    for patch in glob.glob(os.path.join(SOURCE, "tests", "mutants", "*.patch")):
        kind = os.path.basename(patch).split("-")[0]
        kinds[kind] = kinds.get(kind, 0) + 1
    return kinds


def prose(document):
    with open(os.path.join(SOURCE, document)) as f:
        return " ".join(f.read().split())


def check_figures():
    cycles = constants("bench/cycle_counts.py")
    instructions = constants("bench/instruction_counts.py")
    floor = cycles["FLOOR_CELLS"]
    # (document, what, pattern, the code's figures): the first statement
    # that the pattern matches must give them.
    figures = [
        ("BENCHMARKS.md", "the cells at the floor that each object is held to",
         r"GCC's object is held to at least (\d+) at the floor, and clang's to at least (\d+)",
         (floor["GNU"], floor["Clang"])),
        ("NEWS.md", "the cells at the floor that each object is held to",
         r"holds them to (\d+) \(GCC\) and (\d+) \(clang\)", (floor["GNU"], floor["Clang"])),
        ("BENCHMARKS.md", "the fixed part's instruction bound",
         r"What a call costs besides is its fixed part, held to (\d+)",
         (instructions["FIXED_MOST"],)),
        ("NEWS.md", "the fixed part's instruction bound",
         r"fixed part grows from \d+ to (\d+) instructions", (instructions["FIXED_MOST"],)),
        ("BENCHMARKS.md", "the empty string's instruction bound",
         r"The empty string is held to (\d+) instructions", (instructions["EMPTY_MOST"],)),
    ]
    for document, what, pattern, want in figures:
        m = re.search(pattern, prose(document))
        if not m:
            check(False, f"{document} no longer states {what} (/{pattern}/)")
            continue
        got = tuple(int(g) for g in m.groups())
        check(got == want, f"{document} gives {what} as {got}, the code {want}")

    # TESTING.md's faults by kind: each row's count is that of its kinds,
    # and the rows hold every kind of tests/mutants.
    kinds = faults_by_kind()
    text = prose("TESTING.md").split("The faults, by kind", 1)[-1]
    listed = set()
    for names, count in re.findall(r"\| ((?:`[a-z]+`(?:, )?)+) \| (\d+) \|", text):
        row = re.findall(r"`([a-z]+)`", names)
        listed.update(row)
        have = sum(kinds.get(k, 0) for k in row)
        check(have == int(count), f"TESTING.md counts {count} faults of {', '.join(row)}; "
              f"tests/mutants holds {have}")
    for kind in sorted(set(kinds) - listed):
        check(False, f"TESTING.md's faults by kind leave out {kind} ({kinds[kind]})")


check_commands()
check_links()
check_install()
check_figures()
sys.exit(tally.end(passed, failed))
