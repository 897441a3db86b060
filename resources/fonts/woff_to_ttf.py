# SPDX-License-Identifier: GPL-3.0-or-later
"""Unwraps a WOFF font into the plain TrueType file the editor embeds.

Usage: woff_to_ttf.py <input.woff> <output.ttf>

The head table's modification time is kept as published, so the same package gives
byte-identical fonts (and an unchanged plug-in binary) on every build.
"""
import sys

from fontTools.ttLib import TTFont


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    font = TTFont(argv[1], recalcTimestamp=False)
    font.flavor = None
    font.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
