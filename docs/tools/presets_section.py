#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Rewrites the factory preset list in the user's manual from `ondrel-render --list-presets`.

Usage: ondrel-render --list-presets | presets_section.py MANUAL

The list sits between the lines "<!-- presets:begin -->" and "<!-- presets:end -->"; the
rest of the manual is left as it is.
"""
import re
import sys
from pathlib import Path

BEGIN = "<!-- presets:begin -->"
END = "<!-- presets:end -->"


def rows(listing):
    """(number, name, description) for each preset: the columns are set apart by two or
    more spaces, under a header line."""
    lines = [line for line in listing.splitlines() if line.strip()]
    for line in lines[1:]:
        number, name, description = re.split(r"\s{2,}", line.strip(), maxsplit=2)
        yield number, name, description


def section(listing):
    presets = list(rows(listing))
    out = [BEGIN,
           f"The plug-in comes with {len(presets)} factory presets. Hosts list them in their preset",
           "(program) menu; `ondrel-render --preset NAME` (or its number) starts from one, and",
           "`ondrel-render --list-presets` lists them. Each is a starting point: every control stays",
           "yours to change.",
           "",
           "| # | preset | what it is for |",
           "|---|---|---|"]
    out += [f"| {number} | {name} | {description} |" for number, name, description in presets]
    out.append(END)
    return "\n".join(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    manual = Path(sys.argv[1])
    text = manual.read_text()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        sys.exit(f"{manual}: no preset section ({BEGIN} ... {END})")
    manual.write_text(text[:start] + section(sys.stdin.read()) + text[end + len(END):])


if __name__ == "__main__":
    main()
