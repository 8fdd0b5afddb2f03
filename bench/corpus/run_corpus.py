#!/usr/bin/env python3
"""Renders the sampled-instrument corpus and scores ludara-analyze beside aubio's yin and yinfft.

For every timbre: the MIDI phrase from make_corpus.py is rendered dry at 48 kHz with fluidsynth
and FluidR3_GM, its first channel is kept (as the Core analyses it), and each detector's voiced
frames over the middle half of every note give the note's median f0. A note is right within
25 cents of the intended pitch; an octave error lies within 100 cents of one octave off; a note
with no voiced frame in its middle is missed. ludara-analyze searches the timbre's range; aubio
runs with the same window and hop (2048, 512) and no range.

Usage: bench/corpus/run_corpus.py [BUILD_DIR] [--notes]   (--notes lists every note that is not right)
Needs fluidsynth, fluid-soundfont-gm, sox and aubio-tools.
"""
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
sys.path.insert(0, HERE)
import make_corpus  # noqa: E402


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def render(work, name):
    stereo, mono = f"{work}/{name}-stereo.wav", f"{work}/{name}.wav"
    run("fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", "48000", "-g", "0.5", "-F", stereo, "-T", "wav",
        SOUNDFONT, f"{work}/{name}.mid")
    run("sox", "-V1", stereo, "-e", "floating-point", "-b", "32", mono, "remix", "1")
    return mono


def ours(analyze, wav, low_hz, high_hz):
    frames = []
    for line in run(analyze, "--min-hz", str(low_hz), "--max-hz", str(high_hz), wav).splitlines():
        event = json.loads(line)
        if event["event"] == "audio://pitch-frame":
            frames.append((event["payload"]["t"], event["payload"]["f0"] or 0.0))
    return frames


def aubio(method, wav):
    lines = run("aubiopitch", "-i", wav, "-r", "48000", "-B", "2048", "-H", "512", "-p", method, "-u", "Hz")
    return [tuple(float(v) for v in line.split()) for line in lines.splitlines() if line.strip()]


def score(frames, notes, listing):
    right = octave = missed = 0
    for start, end, hz, label in notes:
        quarter = (end - start) / 4
        voiced = [f for t, f in frames if start + quarter <= t <= end - quarter and f > 0]
        if not voiced:
            missed += 1
            listing.append(f"{label}: {hz:.1f} Hz, no voiced frame")
            continue
        cents = 1200 * math.log2(statistics.median(voiced) / hz)
        if abs(cents) <= 25:
            right += 1
            continue
        if abs(abs(cents) - 1200) <= 100:
            octave += 1
        listing.append(f"{label}: {hz:.1f} Hz, median {statistics.median(voiced):.1f} Hz ({cents:+.0f} cents)")
    return right, octave, missed


def truth(work):
    with open(f"{HERE}/truth.csv") as f:
        committed = f.read()
    generated_path = f"{work}/truth.csv"
    run(sys.executable, f"{HERE}/make_corpus.py", work, generated_path)
    with open(generated_path) as f:
        if f.read() != committed:
            sys.exit("run_corpus.py: bench/corpus/truth.csv is stale; rerun make_corpus.py FOLDER truth.csv")
    notes = {}
    for row in committed.splitlines()[1:]:
        name, index, start, end, _, hz = row.split(",")
        notes.setdefault(name, []).append((float(start), float(end), float(hz), f"{name} #{index}"))
    return notes


def main():
    args = [a for a in sys.argv[1:] if a != "--notes"]
    build = args[0] if args else f"{ROOT}/build"
    analyze = f"{build}/tools/analyze/ludara-analyze"
    for tool in ("fluidsynth", "sox", "aubiopitch"):
        if not shutil.which(tool):
            sys.exit(f"run_corpus.py: {tool} is missing (apt-get install fluidsynth fluid-soundfont-gm sox aubio-tools)")
    with tempfile.TemporaryDirectory(prefix="ludara-corpus.") as work:
        notes = truth(work)
        listing = []
        print(f"{'timbre':<14}{'notes':>6} | {'ours right':>11}{'oct':>5}{'miss':>5} | "
              f"{'yin right':>10}{'oct':>5}{'miss':>5} | {'yinfft right':>13}{'oct':>5}{'miss':>5}")
        for name, _, _, _, low_hz, high_hz in make_corpus.TIMBRES:
            wav = render(work, name)
            row = f"{name:<14}{len(notes[name]):>6}"
            for label, frames in (("ours", ours(analyze, wav, low_hz, high_hz)), ("yin", aubio("yin", wav)),
                                  ("yinfft", aubio("yinfft", wav))):
                right, octave, missed = score(frames, notes[name], listing if label == "ours" else [])
                share = 100.0 * right / len(notes[name])
                width = 13 if label == "yinfft" else 11 if label == "ours" else 10
                row += f" | {share:>{width - 1}.1f}%{octave:>5}{missed:>5}"
            print(row, flush=True)
        if "--notes" in sys.argv:
            print("\nnotes ludara-analyze got wrong:")
            print("\n".join(listing))


if __name__ == "__main__":
    main()
