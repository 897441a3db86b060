#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as the Windows render tool draws it under Wine (--editor-png) is the Linux
# one's, at 100 % and at 200 %: the same size, and every pixel outside the text the same.
# Text differs a little, as the framework takes the glyphs' outlines from GDI on Windows
# and from FreeType on Linux and then hints them vertically by the font's height, which
# each system measures from other tables of the same font (Windows from its ascent and
# descent for Windows, Linux from the horizontal header): antialiased edges move, and text
# the framework centres itself (the version tag) may sit a device pixel higher or lower.
#
# So the pictures' differing pixels, each grown by a few pixels, must form areas of text:
# no taller than a line of the window's largest text, together a small share of the
# window (a control or a panel out of place makes a large area), and in each one the two
# pictures show the same text: as much ink (none missing, clipped or added) and the same
# shapes (a wrong font or a missing glyph does not correlate, allowing a shift of one
# device pixel). The figures are printed for every size.
#
# Usage: windows_editor_picture_check.sh LINUX_RENDER WINDOWS_RENDER_EXE WORK_DIR
# Exits 77 (skipped) when there is no Windows build (scripts/cross-windows.sh makes one)
# or no Wine.
set -euo pipefail
linux=$1
windows=$2
work=$3

. "$(dirname "$0")/windows_common.sh"
windows_needs "$windows" "Windows render tool" scripts/cross-windows.sh
# numpy and the imaging library come with Debian's python3-matplotlib (scripts/setup.sh),
# which belongs to the system interpreter.
python=python3
"$python" -c 'import numpy, PIL' 2>/dev/null || python=/usr/bin/python3

work=$(windows_fresh_work "$work")
# Users of the test's own on both systems: no remembered size or presets of anyone's.
export WINEPREFIX=$work/wine WINEDEBUG=-all XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
wineboot --init >/dev/null 2>&1
wineserver -w
cd "$work"
for size in 100 200; do
  "$linux" --editor-png "linux-$size.png" --editor-size "$size" >/dev/null
  wine "$windows" --editor-png "windows-$size.png" --editor-size "$size" >/dev/null
done
wineserver -k || true

"$python" - <<'EOF'
import sys

import numpy as np
from PIL import Image

# In window pixels (100 %); at 200 % each is twice as many device pixels.
GROWTH = 3  # how far each differing pixel's area reaches: joins a word's letters
MAX_AREA_HEIGHT = 36  # the title, the window's largest text, is some 30 high
MAX_AREA_SHARE = {100: 0.07, 200: 0.01}  # measured: 0.049 and 0.005
INK_RATIO = (0.85, 1.15)  # measured: 0.91 to 1.07
MIN_CORRELATION = 0.9  # measured: 0.94 and above
SHIFT = 1  # device pixels either way, for the shapes' correlation


def load(name):
    return np.asarray(Image.open(name).convert("RGB")).astype(np.float64)


def grow(mask, steps):
    grown = mask.copy()
    for _ in range(steps):
        step = grown.copy()
        step[1:, :] |= grown[:-1, :]
        step[:-1, :] |= grown[1:, :]
        step[:, 1:] |= grown[:, :-1]
        step[:, :-1] |= grown[:, 1:]
        grown = step
    return grown


def areas(mask):
    """The bounding boxes (top, bottom, left, right) of the mask's connected parts."""
    seen = np.zeros_like(mask)
    boxes = []
    for y, x in zip(*np.nonzero(mask)):
        if seen[y, x]:
            continue
        seen[y, x] = True
        stack = [(y, x)]
        top, bottom, left, right = y, y, x, x
        while stack:
            cy, cx = stack.pop()
            top, bottom, left, right = min(top, cy), max(bottom, cy), min(left, cx), max(right, cx)
            for ny, nx in ((cy - 1, cx), (cy + 1, cx), (cy, cx - 1), (cy, cx + 1)):
                if 0 <= ny < mask.shape[0] and 0 <= nx < mask.shape[1] and mask[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        boxes.append((top, bottom + 1, left, right + 1))
    return boxes


def ink(patch):
    return np.abs(patch - np.median(patch)).sum()


def best_correlation(a, b, shift):
    best = -1.0
    for dy in range(-shift, shift + 1):
        for dx in range(-shift, shift + 1):
            pa = a[max(dy, 0):a.shape[0] + min(dy, 0), max(dx, 0):a.shape[1] + min(dx, 0)]
            pb = b[max(-dy, 0):b.shape[0] + min(-dy, 0), max(-dx, 0):b.shape[1] + min(-dx, 0)]
            if pa.std() == 0 or pb.std() == 0:
                best = max(best, 1.0 if np.array_equal(pa, pb) else 0.0)
            else:
                best = max(best, float(np.corrcoef(pa.ravel(), pb.ravel())[0, 1]))
    return best


failures = []
for size in (100, 200):
    scale = size // 100
    a, b = load("linux-%d.png" % size), load("windows-%d.png" % size)
    if a.shape != b.shape:
        failures.append("%d %%: Linux draws %s, Windows %s" % (size, a.shape, b.shape))
        continue
    difference = np.abs(a - b).max(axis=2)
    text = grow(difference > 0, GROWTH * scale)
    boxes = areas(text)
    share = text.mean()
    la, lb = a.mean(axis=2), b.mean(axis=2)
    ratios, correlations, means = [], [], []
    for top, bottom, left, right in boxes:
        where = "%d %%, text at (%d, %d)" % (size, left // scale, top // scale)
        if (bottom - top) / scale > MAX_AREA_HEIGHT:
            failures.append("%s: the pictures differ over %d pixels' height, more than a line of text"
                            % (where, (bottom - top) // scale))
        pa, pb = la[top:bottom, left:right], lb[top:bottom, left:right]
        ratio = ink(pb) / max(ink(pa), 1.0)
        correlation = best_correlation(pa, pb, SHIFT)
        ratios.append(ratio)
        correlations.append(correlation)
        means.append(difference[top:bottom, left:right].mean())
        if not INK_RATIO[0] <= ratio <= INK_RATIO[1]:
            failures.append("%s: Windows has %.2f times the ink of Linux" % (where, ratio))
        if correlation < MIN_CORRELATION:
            failures.append("%s: the shapes correlate only %.3f" % (where, correlation))
    if share > MAX_AREA_SHARE[size]:
        failures.append("%d %%: the pictures differ over %.1f %% of the window" % (size, 100 * share))
    print("%d %%: %d of %d pixels differ (largest difference %d of 255); outside the %d areas of text "
          "(%.2f %% of the window) none; in them the mean difference is %.1f at most, the ink ratio "
          "%.3f to %.3f and the shapes correlate %.3f at least"
          % (size, int((difference > 0).sum()), difference.size, int(difference.max()), len(boxes), 100 * share,
             max(means, default=0.0), min(ratios, default=1.0), max(ratios, default=1.0),
             min(correlations, default=1.0)))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
EOF
