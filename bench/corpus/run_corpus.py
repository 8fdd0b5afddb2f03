#!/usr/bin/env python3
"""Renders the sampled-instrument corpus, dry and in rooms, and scores ludara-analyze beside aubio.

For every timbre: the MIDI phrase from make_corpus.py is rendered dry at 48 kHz with fluidsynth
and FluidR3_GM, its first channel is kept (as the Core analyses it), and room.py puts it through
each condition (reverberation, a laptop microphone's band, noise at a given SNR). Renders and
aubio's answers are kept in a cache folder and reused while make_corpus.py and room.py are
unchanged, so a second run costs only ludara-analyze.

Pitch: each detector's voiced frames over the middle half of every note give the note's median
f0. A note is right within 25 cents of the intended pitch; an octave error lies within 100 cents
of one octave off; a note with no voiced frame in its middle is missed; |c| is the median
absolute deviation in cents over the notes that have one. ludara-analyze searches the timbre's
range; aubio runs with the same window and hop (2048, 512) and no range.
Onsets: F-measure of each detector's onsets against the rendered note starts, one onset to one
start within +-50 ms; aubio's specflux and hfc run on 1024-sample windows with a 512 hop.

Usage: bench/corpus/run_corpus.py [BUILD_DIR] [options]
  --quick              the solo timbres of the issue's tables, dry and with the medium room and
                       laptop band clean and at 10 dB (pink, hum+fan)
  --conditions A,B     these conditions (room.ALL lists them; default all)
  --timbres A,B        these timbres (default all)
  --cache DIR          the cache folder (default BUILD_DIR/corpus-cache)
  --no-aubio           score ludara-analyze alone
  --notes              list every note ludara-analyze got wrong
Needs fluidsynth, fluid-soundfont-gm, sox and aubio-tools.
"""
import argparse
import hashlib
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
import room  # noqa: E402

# The choir is a chord of voices, not one player: it is scored but kept out of the solo sums.
ENSEMBLES = {"choir_aahs"}
QUICK_TIMBRES = ["nylon_guitar", "sitar", "shamisen", "violin", "voice_oohs"]
QUICK_CONDITIONS = ["dry", "medium+laptop", "medium+laptop+pink10", "medium+laptop+humfan10"]
ONSET_TOLERANCE_S = 0.05
PITCH_METHODS = ("yin", "yinfft")
ONSET_METHODS = ("specflux", "hfc")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def render_dry(midi, out):
    with tempfile.TemporaryDirectory(prefix="ludara-render.") as work:
        stereo = f"{work}/stereo.wav"
        run("fluidsynth", "-ni", "-R", "0", "-C", "0", "-r", "48000", "-g", "0.5", "-F", stereo, "-T", "wav",
            SOUNDFONT, midi)
        run("sox", "-V1", stereo, "-e", "floating-point", "-b", "32", out, "remix", "1")


class Cache:
    """Renders and aubio answers by condition and timbre, each with the key of what made it."""

    def __init__(self, folder):
        self.folder = folder
        with open(f"{HERE}/room.py", "rb") as f:
            self.room_source = f.read()

    def _fresh(self, path, key):
        stamp = f"{path}.key"
        if os.path.exists(path) and os.path.exists(stamp):
            with open(stamp) as f:
                if f.read() == key:
                    return True
        return False

    def _stamp(self, path, key):
        with open(f"{path}.key", "w") as f:
            f.write(key)

    def wav(self, name, midi_bytes, condition):
        folder = f"{self.folder}/{condition}"
        os.makedirs(folder, exist_ok=True)
        path = f"{folder}/{name}.wav"
        digest = hashlib.sha256(midi_bytes)
        if condition != "dry":
            digest.update(self.room_source + condition.encode())
        key = digest.hexdigest()
        if self._fresh(path, key):
            return path
        for stale in os.listdir(folder):
            if stale.startswith(f"{name}."):
                os.remove(f"{folder}/{stale}")
        if condition == "dry":
            midi = f"{folder}/{name}.mid"
            with open(midi, "wb") as f:
                f.write(midi_bytes)
            render_dry(midi, path)
        else:
            with tempfile.TemporaryDirectory(prefix="ludara-room.") as work:
                room.render(self.wav(name, midi_bytes, "dry"), condition, path, work)
        self._stamp(path, key)
        return path

    def answer(self, wav, method, make):
        """aubio's output for `wav`, kept beside it until the render changes."""
        path = f"{wav}.{method}.txt"
        with open(f"{wav}.key") as f:
            key = f.read()
        if not self._fresh(path, key):
            with open(path, "w") as f:
                f.write(make())
            self._stamp(path, key)
        with open(path) as f:
            return f.read()


def ours(analyze, wav, low_hz, high_hz):
    frames, onsets = [], []
    for line in run(analyze, "--min-hz", str(low_hz), "--max-hz", str(high_hz), wav).splitlines():
        event = json.loads(line)
        if event["event"] == "audio://pitch-frame":
            frames.append((event["payload"]["t"], event["payload"]["f0"] or 0.0))
        elif event["event"] == "audio://onset":
            onsets.append(event["payload"]["t"])
    return frames, onsets


def aubio_pitch(cache, method, wav):
    text = cache.answer(wav, method, lambda: run("aubiopitch", "-i", wav, "-r", "48000", "-B", "2048", "-H", "512",
                                                 "-p", method, "-u", "Hz"))
    return [tuple(float(v) for v in line.split()) for line in text.splitlines() if line.strip()]


def aubio_onsets(cache, method, wav):
    text = cache.answer(wav, method, lambda: run("aubioonset", "-i", wav, "-r", "48000", "-B", "1024", "-H", "512",
                                                 "-O", method))
    return [float(line) for line in text.split()]


class PitchScore:
    def __init__(self):
        self.notes = self.right = self.octave = self.missed = 0
        self.cents = []

    def add(self, frames, notes, listing):
        for start, end, hz, label in notes:
            self.notes += 1
            quarter = (end - start) / 4
            voiced = [f for t, f in frames if start + quarter <= t <= end - quarter and f > 0]
            if not voiced:
                self.missed += 1
                listing.append(f"{label}: {hz:.1f} Hz, no voiced frame")
                continue
            cents = 1200 * math.log2(statistics.median(voiced) / hz)
            self.cents.append(abs(cents))
            if abs(cents) <= 25:
                self.right += 1
                continue
            if abs(abs(cents) - 1200) <= 100:
                self.octave += 1
            listing.append(f"{label}: {hz:.1f} Hz, median {statistics.median(voiced):.1f} Hz ({cents:+.0f} cents)")

    def cells(self):
        share = 100.0 * self.right / self.notes if self.notes else 0.0
        median = statistics.median(self.cents) if self.cents else float("nan")
        return f"{share:6.1f}%{self.octave:4d}{self.missed:4d}{median:6.1f}"


class OnsetScore:
    def __init__(self):
        self.hits = self.found = self.starts = 0

    def add(self, onsets, starts):
        """Greedy one-to-one matching in time order within the tolerance."""
        onsets = sorted(onsets)
        used = [False] * len(onsets)
        for start in starts:
            best = None
            for i, t in enumerate(onsets):
                if not used[i] and abs(t - start) <= ONSET_TOLERANCE_S and (
                        best is None or abs(t - start) < abs(onsets[best] - start)):
                    best = i
            if best is not None:
                used[best] = True
                self.hits += 1
        self.found += len(onsets)
        self.starts += len(starts)

    def cell(self):
        if self.found + self.starts == 0:
            return f"{'':>6}"
        return f"{2.0 * self.hits / (self.found + self.starts):6.3f}"


PITCH_HEADER = f"{'right':>7}{'oct':>4}{'miss':>4}{'|c|':>6}"


def header(with_aubio):
    pitch = f" | ours {PITCH_HEADER}"
    if with_aubio:
        pitch += "".join(f" | {m:<6}{PITCH_HEADER}" for m in PITCH_METHODS)
    onset = " | F ours" + ("".join(f"{m:>9}" for m in ONSET_METHODS) if with_aubio else "")
    return f"{'condition':<26}{'timbre':<14}{'notes':>5}{pitch}{onset}"


def row(condition, name, notes, scores, with_aubio):
    pitch_methods = ("ours",) + (PITCH_METHODS if with_aubio else ())
    onset_methods = ("ours",) + (ONSET_METHODS if with_aubio else ())
    text = f"{condition:<26}{name:<14}{notes:>5}"
    text += "".join(f" | {'':5}{scores[m].cells()}" if m == "ours" else f" | {'':6}{scores[m].cells()}"
                    for m in pitch_methods)
    text += " |" + "".join(f"{scores['onset-' + m].cell():>{7 if m == 'ours' else 9}}" for m in onset_methods)
    return text


def truth(work):
    with open(f"{HERE}/truth.csv") as f:
        committed = f.read()
    generated_path = f"{work}/truth.csv"
    run(sys.executable, f"{HERE}/make_corpus.py", work, generated_path)
    with open(generated_path) as f:
        if f.read() != committed:
            sys.exit("run_corpus.py: bench/corpus/truth.csv is stale; rerun make_corpus.py FOLDER truth.csv")
    notes = {}
    for line in committed.splitlines()[1:]:
        name, index, start, end, _, hz = line.split(",")
        notes.setdefault(name, []).append((float(start), float(end), float(hz), f"{name} #{index}"))
    midi = {}
    for name in notes:
        with open(f"{work}/{name}.mid", "rb") as f:
            midi[name] = f.read()
    return notes, midi


def arguments():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("build", nargs="?", default=f"{ROOT}/build")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--conditions")
    parser.add_argument("--timbres")
    parser.add_argument("--cache")
    parser.add_argument("--no-aubio", action="store_true")
    parser.add_argument("--notes", action="store_true")
    args = parser.parse_args()
    names = [t[0] for t in make_corpus.TIMBRES]
    args.timbre_list = args.timbres.split(",") if args.timbres else QUICK_TIMBRES if args.quick else names
    args.condition_list = (args.conditions.split(",") if args.conditions else QUICK_CONDITIONS if args.quick
                           else room.ALL)
    for name in args.timbre_list:
        if name not in names:
            parser.error(f"unknown timbre {name} (one of {', '.join(names)})")
    for condition in args.condition_list:
        try:
            room.parts(condition)
        except ValueError as e:
            parser.error(str(e))
    return args


def score_condition(args, analyze, cache, condition, notes, midi, listing):
    ranges = {t[0]: (t[4], t[5]) for t in make_corpus.TIMBRES}
    methods = ("ours",) + PITCH_METHODS + tuple(f"onset-{m}" for m in ("ours",) + ONSET_METHODS)
    solo = {m: OnsetScore() if m.startswith("onset-") else PitchScore() for m in methods}
    for name in args.timbre_list:
        wav = cache.wav(name, midi[name], condition)
        scores = {m: OnsetScore() if m.startswith("onset-") else PitchScore() for m in methods}
        frames, onsets = ours(analyze, wav, *ranges[name])
        starts = [n[0] for n in notes[name]]
        wrong = []
        answers = {"ours": frames, "onset-ours": onsets}
        if not args.no_aubio:
            answers.update({m: aubio_pitch(cache, m, wav) for m in PITCH_METHODS})
            answers.update({f"onset-{m}": aubio_onsets(cache, m, wav) for m in ONSET_METHODS})
        for method, answer in answers.items():
            for target in [scores[method]] + ([solo[method]] if name not in ENSEMBLES else []):
                if method.startswith("onset-"):
                    target.add(answer, starts)
                else:
                    target.add(answer, notes[name], wrong if method == "ours" and target is scores[method] else [])
        listing.extend(f"[{condition}] {line}" for line in wrong)
        print(row(condition, name, len(notes[name]), scores, not args.no_aubio), flush=True)
    if len(args.timbre_list) > 1:
        print(row(condition, "solo", solo["ours"].notes, solo, not args.no_aubio), flush=True)


def main():
    args = arguments()
    analyze = f"{args.build}/tools/analyze/ludara-analyze"
    for tool in ("fluidsynth", "sox", "aubiopitch", "aubioonset"):
        if not shutil.which(tool):
            sys.exit(f"run_corpus.py: {tool} is missing (apt-get install fluidsynth fluid-soundfont-gm sox aubio-tools)")
    if not os.access(analyze, os.X_OK):
        sys.exit(f"run_corpus.py: {analyze} is missing (build the ludara-analyze target)")
    cache = Cache(args.cache or f"{args.build}/corpus-cache")
    with tempfile.TemporaryDirectory(prefix="ludara-corpus.") as work:
        notes, midi = truth(work)
    listing = []
    print(header(not args.no_aubio))
    for condition in args.condition_list:
        score_condition(args, analyze, cache, condition, notes, midi, listing)
    if args.notes:
        print("\nnotes ludara-analyze got wrong:")
        print("\n".join(listing))


if __name__ == "__main__":
    main()
