#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the user's manual's plots from measurements of the real processor.

Usage: plots.py DATA_DIR OUT_DIR

DATA_DIR holds what scripts/manual-pictures.sh made there: bands.txt, rates.txt and
bloom.txt from ondrel-manual-data, dry.wav and wet.wav from ondrel-render.
"""
import io
import struct
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

NAMES = ["LOW", "BODY", "MIDS", "AIR"]
# The band colours of the plug-in window.
COLOURS = ["#a49bd6", "#86a6de", "#7cc6cf", "#c9e1ea"]
BACKGROUND = "#171b24"
TEXT = "#e6edf3"
MUTED = "#a0959f"
DEFAULT_SPLITS = [200, 1000, 4000]
DEFAULT_SPREAD = 0.4

plt.rcParams.update({
    "figure.facecolor": BACKGROUND, "axes.facecolor": BACKGROUND, "savefig.facecolor": BACKGROUND,
    "axes.edgecolor": MUTED, "axes.labelcolor": TEXT, "text.color": TEXT,
    "xtick.color": MUTED, "ytick.color": MUTED, "grid.color": "#3a4150", "grid.linewidth": 0.6,
    "font.size": 10, "legend.frameon": False, "figure.dpi": 100,
})


def save(fig, path):
    """Writes the figure as a small PNG: 128 colours, no dithering, and no software or date
    stamp, so the same measurements give the same file."""
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", metadata={"Software": None})
    plt.close(fig)
    buffer.seek(0)
    image = Image.open(buffer).convert("RGB").quantize(colors=128, dither=Image.Dither.NONE)
    image.save(path, optimize=True)


def read_wav(path):
    """Samples of a 32-bit float WAV as ondrel-render writes it, (frames, channels), and its rate."""
    data = Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, channels, rate, samples = 12, 0, 0, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if bits != 32 or tag not in (3, 0xFFFE):
                raise ValueError(f"{path}: expected 32-bit float samples")
        elif chunk == b"data":
            samples = np.frombuffer(body, dtype="<f4")
        pos += 8 + size + (size & 1)
    return samples.reshape(-1, channels), rate


def band_responses(data, out):
    table = np.loadtxt(data / "bands.txt")
    rate = 48000.0
    spectrum = np.fft.rfft(table, axis=0)
    freq = np.fft.rfftfreq(table.shape[0], 1.0 / rate)
    keep = (freq >= 20) & (freq <= 20000)
    fig, ax = plt.subplots(figsize=(8, 3.6))
    for b in range(4):
        db = 20 * np.log10(np.maximum(np.abs(spectrum[keep, b]), 1e-9))
        ax.plot(freq[keep], db, color=COLOURS[b], linewidth=1.8, label=NAMES[b])
    total = 20 * np.log10(np.maximum(np.abs(spectrum[keep].sum(axis=1)), 1e-9))
    ax.plot(freq[keep], total, color=TEXT, linewidth=1, linestyle="--", label="all four added")
    for split in DEFAULT_SPLITS:
        ax.axvline(split, color=MUTED, linewidth=0.8, linestyle=":")
    ax.set_xscale("log")
    ax.set_xlim(20, 20000)
    ax.set_ylim(-48, 6)
    ax.set_xticks([20, 50, 100, 200, 500, 1000, 2000, 4000, 10000, 20000])
    ax.set_xticklabels(["20", "50", "100", "200", "500", "1k", "2k", "4k", "10k", "20k"])
    ax.set_xlabel("frequency (Hz)")
    ax.set_ylabel("level (dB)")
    ax.grid(True, which="major")
    ax.legend(loc="lower center", ncol=5)
    ax.set_title("What each band's chorus hears, splits at 200 Hz, 1 kHz and 4 kHz", color=TEXT)
    fig.tight_layout()
    save(fig, out / "band-responses.png")


def band_rates(data, out):
    table = np.loadtxt(data / "rates.txt")
    spread = table[:, 0]
    fig, ax = plt.subplots(figsize=(8, 3.6))
    for b in range(4):
        ax.plot(spread * 100, table[:, b + 1], color=COLOURS[b], linewidth=1.8, marker="o", markersize=3,
                label=NAMES[b])
    ax.axvline(DEFAULT_SPREAD * 100, color=MUTED, linewidth=0.8, linestyle=":")
    ax.text(DEFAULT_SPREAD * 100 + 1, 0.02, "default", color=MUTED, fontsize=9, transform=ax.get_xaxis_transform())
    ax.set_xlim(0, 100)
    ax.set_xlabel("Spread (%)")
    ax.set_ylabel("movement rate (Hz)")
    ax.grid(True)
    ax.legend(loc="upper left", ncol=4)
    ax.set_title("How fast each band moves, with Rate at 0.50 Hz", color=TEXT)
    fig.tight_layout()
    save(fig, out / "band-rates.png")


def bloom_envelopes(data, out):
    table = np.loadtxt(data / "bloom.txt")
    shown = table[:, 0] <= 4.0
    t = table[shown, 0]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(8, 4.4), sharex=True, gridspec_kw={"height_ratios": [1, 2.2]})
    top.fill_between(t, -table[shown, 1], table[shown, 1], color=MUTED, linewidth=0)
    top.set_ylabel("input")
    top.set_yticks([])
    top.set_title("Bloom at 100% on the demo's plucked arpeggio", color=TEXT)
    for b in range(4):
        bottom.plot(t, table[shown, b + 2], color=COLOURS[b], linewidth=1.6, label=NAMES[b])
    bottom.set_ylim(0, 1.05)
    bottom.set_xlim(0, t[-1])
    bottom.set_xlabel("time (s)")
    bottom.set_ylabel("chorus let through")
    bottom.set_yticks([0, 0.5, 1])
    bottom.set_yticklabels(["held back", "50%", "full"])
    bottom.grid(True)
    bottom.legend(loc="lower right", ncol=4)
    fig.tight_layout()
    save(fig, out / "bloom-envelopes.png")


def demo_spectrograms(data, out):
    dry, rate = read_wav(data / "dry.wav")
    wet, _ = read_wav(data / "wet.wav")
    # The first two chords, up to the fifth harmonic or so of the arpeggio, where the
    # partials are far enough apart to see each one move.
    shown = int(3.2 * rate)
    fig, axes = plt.subplots(2, 1, figsize=(8, 4.8), sharex=True)
    panels = ((axes[0], dry[:shown, 0], "dry"),
              (axes[1], wet[:shown, 0], "through Ondrel Chorus at its defaults (left channel)"))
    for ax, samples, title in panels:
        ax.specgram(samples, NFFT=4096, Fs=rate, noverlap=3584, cmap="magma", vmin=-120, vmax=-30)
        ax.set_ylim(0, 2000)
        ax.set_ylabel("Hz")
        ax.set_title(title, color=TEXT, fontsize=10)
    axes[1].set_xlabel("time (s)")
    fig.tight_layout()
    save(fig, out / "demo-dry-wet.png")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    band_responses(data, out)
    band_rates(data, out)
    bloom_envelopes(data, out)
    demo_spectrograms(data, out)


if __name__ == "__main__":
    main()
