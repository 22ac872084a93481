#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Copyright (c) 2026 The zelk authors
"""Draws the benchmarks' figures as SVG, from the records that make bench
writes (cycle_counts.py --record, host_ratios.py --record).

    draw_figures.py --out DIR RECORD.json...
    draw_figures.py --check DIR

A record NAME.json gives figures named after it: a record of cycles gives
NAME.svg, cycles a byte of ours against each plain loop and the model's
floor, a panel for each bound and per-byte case, a pair of bars for each
model; and NAME-floor.svg, the per-byte cells at the model's floor as a
grid of model-bounds and cases. A record of host ratios gives NAME.svg, the
ratio of ours to the baseline against the string's length, a line for each
kind of search.

--check redraws every record in DIR (the figures of record, bench/figures)
into a scratch folder and compares each figure, byte for byte, with DIR's
copy; it fails on a figure that differs, one that is missing from either
side, or a DIR with no record. The drawing is deterministic: no date, and
a fixed salt for the SVG's ids, so that the same record and the same
matplotlib give the same bytes.
"""
import argparse
import filecmp
import io
import os
import sys
import tempfile
import textwrap

try:
    import matplotlib
except ImportError:
    sys.exit("draw_figures.py: the figures are drawn with matplotlib: install Debian's "
             "python3-matplotlib (tools/install-deps bench, which make bench runs)")

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402 (after the backend is chosen)

import figure_record  # noqa: E402

STYLE = {
    "svg.hashsalt": "zelk",  # the ids of the SVG's elements, otherwise random
    "svg.fonttype": "none",  # text kept as text, not as paths
    "font.size": 9,
}
METADATA = {"Date": None}  # no date in the SVG
OURS_COLOUR = "tab:blue"
PLAIN_COLOURS = ("tab:orange", "tab:green", "tab:purple")
FLOOR_COLOUR = "black"
AT_FLOOR, ABOVE_FLOOR = "#9fd89f", "#f2f2f2"


def save(fig, path):
    """Writes the figure, with the licence lines after the XML declaration."""
    svg = io.StringIO()
    fig.savefig(svg, format="svg", metadata=METADATA)
    plt.close(fig)
    declaration, rest = svg.getvalue().split("\n", 1)
    with open(path, "w") as out:
        out.write(declaration + "\n" + "".join(f"<!-- {line} -->\n" for line in figure_record.LICENCE)
                  + rest)


def model_bounds(record):
    """The model-bounds in the tables' order: [(bound, model, figures)]."""
    return [(bound, model, figs) for bound in record["bounds"]
            for model, figs in bound["models"].items()]


def short_bound(bound):
    return bound["title"].split(" (")[0]


def draw_cycles(record, path):
    """Cycles a byte: a panel for each bound and per-byte case, bars for
    ours and each plain loop on each model, the model's floor a line."""
    cases, bounds = record["per_byte"], record["bounds"]
    plain_names = sorted({name for _, _, figs in model_bounds(record) for name in figs["plain"]})
    width = 0.8 / (1 + len(plain_names))
    top = max(max(f["ours"][c], *(p[c] for p in f["plain"].values()))
              for _, _, f in model_bounds(record) for c in cases)
    fig, axes = plt.subplots(len(bounds), len(cases), figsize=(2.4 * len(cases), 2.6 * len(bounds)),
                             sharey=True, squeeze=False)
    for row, bound in zip(axes, bounds):
        models = list(bound["models"])
        floor = record["floor"][bound["key"]]
        for ax, case in zip(row, cases):
            series = [("ours", OURS_COLOUR, [bound["models"][m]["ours"][case] for m in models])]
            series += [(name, colour, [bound["models"][m]["plain"][name][case] for m in models])
                       for name, colour in zip(plain_names, PLAIN_COLOURS)]
            for i, (name, colour, values) in enumerate(series):
                ax.bar([x + (i - (len(series) - 1) / 2) * width for x in range(len(models))],
                       values, width, color=colour, label=name)
            ax.axhline(floor, color=FLOOR_COLOUR, linestyle="--", linewidth=1,
                       label="the model's floor")
            ax.set_xticks(range(len(models)), models)
            ax.set_ylim(0, top * 1.1)
            ax.set_title(f"{record['columns'][case].split(',')[0]}\n{short_bound(bound)}", fontsize=8)
        row[0].set_ylabel("cycles a byte")
    handles, labels = axes[0][0].get_legend_handles_labels()
    fig.legend(handles, labels, loc="lower center", ncol=len(labels), frameon=False)
    fig.suptitle(f"Cycles a byte of strrchr, {record['title']}, on psim's timing models")
    fig.tight_layout(rect=(0, 0.05, 1, 1))
    save(fig, path)


def draw_floor(record, path):
    """The per-byte cells at the model's floor: a grid of model-bounds and
    cases, each cell its cycles a byte, shaded where it is the floor."""
    cases, rows = record["per_byte"], model_bounds(record)
    fig, ax = plt.subplots(figsize=(1.2 * len(cases) + 2.6, 0.35 * len(rows) + 1.6))
    at = 0
    for y, (bound, model, figs) in enumerate(rows):
        floor = record["floor"][bound["key"]]
        for x, case in enumerate(cases):
            value = figs["ours"][case]
            at += value == floor
            ax.add_patch(plt.Rectangle((x, y), 1, 1, facecolor=AT_FLOOR if value == floor else ABOVE_FLOOR,
                                       edgecolor="white", linewidth=2))
            ax.text(x + 0.5, y + 0.5, "floor" if value == floor else f"{value:.2f}".rstrip("0").rstrip("."),
                    ha="center", va="center")
    ax.set_xlim(0, len(cases))
    ax.set_ylim(len(rows), 0)
    ax.set_xticks([x + 0.5 for x in range(len(cases))],
                  [textwrap.fill(record["columns"][case].split(",")[0], 12) for case in cases])
    ax.set_yticks([y + 0.5 for y in range(len(rows))],
                  [f"{model}, {short_bound(bound)}" for bound, model, _ in rows])
    ax.tick_params(length=0)
    ax.xaxis.tick_top()
    for side in ax.spines.values():
        side.set_visible(False)
    floors = ", ".join(f"{record['floor'][b['key']]} {short_bound(b)}" for b in record["bounds"])
    ax.set_xlabel(f"{at} of {len(cases) * len(rows)} cells at the floor\n(cycles a byte: {floors})")
    ax.set_title(f"Per-byte cells at the model's floor,\n{record['title']}", fontsize=9, pad=28)
    fig.tight_layout()
    save(fig, path)


def draw_host(record, path):
    """The host ratio, ours / the baseline (above 1 is faster), against the
    string's length, a line for each kind of search. The lengths are spaced
    evenly, as a table's rows are: they run from 0 to tens of thousands."""
    fig, ax = plt.subplots(figsize=(6.4, 3.8))
    lengths = sorted({r[0] for rows in record["ratios"].values() for r in rows})
    for kind, rows in record["ratios"].items():
        ax.plot([lengths.index(r[0]) for r in rows], [r[1] for r in rows], marker="o", markersize=3,
                label=kind.replace("_", " "))
    ax.axhline(1, color=FLOOR_COLOUR, linestyle="--", linewidth=1, label="as fast as the baseline")
    ax.set_xticks(range(len(lengths)), lengths)
    ax.set_xlabel("length of the string, bytes")
    ax.set_ylabel("throughput, ours / baseline")
    ax.legend(frameon=False)
    ax.set_title(f"Host throughput ratio against length, {record['title']}", fontsize=9)
    fig.tight_layout()
    save(fig, path)


def draw(record_path, out):
    """Draws one record's figures into the folder out: [their names]."""
    record = figure_record.read(record_path)
    name = os.path.splitext(os.path.basename(record_path))[0]
    with plt.rc_context(STYLE):
        if "bounds" in record:
            draw_cycles(record, os.path.join(out, name + ".svg"))
            draw_floor(record, os.path.join(out, name + "-floor.svg"))
            return [name + ".svg", name + "-floor.svg"]
        draw_host(record, os.path.join(out, name + ".svg"))
        return [name + ".svg"]


def check(folder):
    """Redraws folder's records and compares the figures with its own."""
    records = sorted(f for f in os.listdir(folder) if f.endswith(".json"))
    if not records:
        print(f"draw_figures.py: no record in {folder}: nothing to compare", file=sys.stderr)
        return 1
    kept = {f for f in os.listdir(folder) if f.endswith(".svg")}
    drawn, failed, same = set(), [], 0
    with tempfile.TemporaryDirectory() as scratch:
        for record in records:
            for figure in draw(os.path.join(folder, record), scratch):
                drawn.add(figure)
                if figure not in kept:
                    failed.append(f"{figure}: drawn from {record}, but {folder} has no copy")
                elif filecmp.cmp(os.path.join(scratch, figure), os.path.join(folder, figure),
                                 shallow=False):
                    same += 1
                else:
                    failed.append(f"{figure}: {folder}'s copy is not what {record} draws")
    failed += [f"{figure}: no record in {folder} draws it" for figure in sorted(kept - drawn)]
    for f in failed:
        print(f"FAILED: {f}", file=sys.stderr)
    print(f"Figures of record: {same} of {len(kept | drawn)} are what "
          f"their {len(records)} records draw")
    return 1 if failed else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--out", metavar="DIR", help="draw the records' figures into DIR")
    mode.add_argument("--check", metavar="DIR", help="check DIR's figures against its records")
    ap.add_argument("records", nargs="*")
    args = ap.parse_args()
    if args.check:
        if args.records:
            ap.error("--check takes its records from DIR")
        return check(args.check)
    if not args.records:
        ap.error("no record to draw")
    os.makedirs(args.out, exist_ok=True)
    for record in args.records:
        for figure in draw(record, args.out):
            print(f"Drawn: {os.path.join(args.out, figure)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
