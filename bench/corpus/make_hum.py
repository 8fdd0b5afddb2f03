#!/usr/bin/env python3
"""Writes a hummed phrase as General MIDI for a sampled voice, and prints what it means to sing.

The phrase climbs jins rast on C4 and comes back: quarter tones (E half-flat) are pitch bends of
+50 cents over the key below, under a bend range of two semitones (RPN 0). Each note starts with
a small scoop from below and then wavers with a vibrato that grows in, as a hummed note does;
notes are parted by short breaths. Reverb and chorus sends are 0 so the renderer stays dry.

Usage: make_hum.py OUT.mid
  writes the file and prints the intended notes as JSON: {"bpm", "notes": [{"q", "beats"}]}.
"""
import json
import math
import sys

from make_corpus import TEMPO_US, TICKS_PER_BEAT, channel_setup, midi_bytes

PROGRAM = 53  # Voice Oohs
VELOCITY = 100
BPM = 100
# Quarter-tone indices (MIDI note x 2, so odd values are quarter tones) and lengths in beats.
PHRASE = [(120, 1), (124, 1), (127, 1), (130, 1), (134, 2), (130, 1), (127, 1), (124, 1), (120, 2)]
BREATH_S = 0.08
VIBRATO_HZ = 5.5
VIBRATO_CENTS = 22
SCOOP_CENTS = -35
SCOOP_S = 0.07
BEND_STEP_S = 0.01
BEND_PER_CENT = 8192 / 200


def ticks(seconds):
    return round(seconds * 1e6 / TEMPO_US * TICKS_PER_BEAT)


def cents_at(t):
    """The singer's deviation from the note t seconds after it starts."""
    scoop = SCOOP_CENTS * max(0.0, 1 - t / SCOOP_S)
    growth = min(1.0, max(0.0, (t - 0.1) / 0.25))
    return scoop + growth * VIBRATO_CENTS * math.sin(2 * math.pi * VIBRATO_HZ * t)


def bend(q, cents):
    value = 8192 + round((50 if q % 2 else 0) * BEND_PER_CENT + cents * BEND_PER_CENT)
    value = min(16383, max(0, value))
    return bytes([0xE0, value & 0x7F, value >> 7])


def note_events(q, seconds):
    events = [(0, bend(q, cents_at(0))), (0, bytes([0x90, q // 2, VELOCITY]))]
    elapsed = 0
    t = BEND_STEP_S
    while t < seconds:
        at = ticks(t)
        events.append((at - elapsed, bend(q, cents_at(t))))
        elapsed = at
        t += BEND_STEP_S
    events.append((ticks(seconds) - elapsed, bytes([0x80, q // 2, 0])))
    return events


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # The file's own clock runs at TEMPO_US; the phrase's beat is BPM on top of it.
    beat_s = 60 / BPM
    events = channel_setup(PROGRAM)
    rest = ticks(0.5)
    for q, beats in PHRASE:
        first, *others = note_events(q, beats * beat_s - BREATH_S)
        events.append((first[0] + rest, first[1]))
        events.extend(others)
        rest = ticks(BREATH_S)
    events.append((ticks(0.5), bytes([0xFF, 0x2F, 0])))
    with open(sys.argv[1], "wb") as f:
        f.write(midi_bytes(events))
    print(json.dumps({"bpm": BPM, "notes": [{"q": q, "beats": b} for q, b in PHRASE]}))


if __name__ == "__main__":
    main()
