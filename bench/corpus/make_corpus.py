#!/usr/bin/env python3
"""Writes the sampled-instrument corpus: one General MIDI file per timbre and the truth table.

Every timbre plays the same kind of phrase over its own register: an ascent and a descent in
quarter tones, then octave leaps around G4-B4, where plucked timbres with weak odd harmonics
trick a plain YIN detector. Quarter tones are pitch bends of +-50 cents under a bend range of
two semitones (RPN 0); reverb and chorus sends are 0 so the renderer stays dry.

Usage: make_corpus.py MIDI_FOLDER [TRUTH.csv]
  writes MIDI_FOLDER/<timbre>.mid and, if given, the truth table (default: print it).
"""
import struct
import sys

TICKS_PER_BEAT = 480
TEMPO_US = 500000  # 120 beats a minute: one tick is 1/960 s
NOTE_TICKS = 576  # 0.6 s
GAP_TICKS = 144  # 0.15 s of silence between notes
VELOCITY = 96

# name, General MIDI program, lowest and highest MIDI note played, analysis range in Hz.
TIMBRES = [
    ("nylon_guitar", 24, 40, 81, 65, 1400),
    ("steel_guitar", 25, 40, 81, 65, 1400),
    ("sitar", 104, 48, 79, 100, 1200),
    ("banjo", 105, 48, 81, 100, 1400),
    ("shamisen", 106, 50, 81, 110, 1400),
    ("koto", 107, 55, 86, 150, 1800),
    ("violin", 40, 55, 91, 150, 2000),
    ("viola", 41, 48, 81, 100, 1400),
    ("cello", 42, 36, 72, 55, 800),
    ("choir_aahs", 52, 48, 79, 100, 1200),
    ("voice_oohs", 53, 48, 79, 100, 1200),
]


def phrase(low, high):
    """The notes of one timbre in quarter tones (MIDI note x 2, so odd values are quarter tones)."""
    notes = list(range(2 * low, 2 * high + 1, 3))
    notes += list(range(2 * high - 1, 2 * low - 1, -5))
    # Octave leaps from G4 to B4 (MIDI 67-71), kept inside the register.
    for q in range(134, 143, 2):
        if 2 * low <= q - 24 and q <= 2 * high:
            notes += [q - 24, q, q - 24]
    return notes


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def channel_setup(program):
    """The program, no reverb or chorus, and a pitch-bend range of two semitones."""
    return [
        (0, bytes([0xC0, program])),
        (0, bytes([0xB0, 91, 0])),  # reverb send
        (0, bytes([0xB0, 93, 0])),  # chorus send
        (0, bytes([0xB0, 101, 0])),  # RPN 0: pitch-bend range
        (0, bytes([0xB0, 100, 0])),
        (0, bytes([0xB0, 6, 2])),  # two semitones
        (0, bytes([0xB0, 38, 0])),
        (0, bytes([0xB0, 101, 127])),  # RPN null, so later data entries change nothing
        (0, bytes([0xB0, 100, 127])),
    ]


def midi_file(program, notes):
    events = [(0, bytes([0xFF, 0x51, 3]) + TEMPO_US.to_bytes(3, "big"))] + channel_setup(program)
    delta = TICKS_PER_BEAT  # half a second of silence first
    for q in notes:
        bend = 8192 + (2048 if q % 2 else 0)  # +50 cents for the quarter tone above the key
        events.append((delta, bytes([0xE0, bend & 0x7F, bend >> 7])))
        events.append((0, bytes([0x90, q // 2, VELOCITY])))
        events.append((NOTE_TICKS, bytes([0x80, q // 2, 0])))
        delta = GAP_TICKS
    events.append((TICKS_PER_BEAT, bytes([0xFF, 0x2F, 0])))
    return midi_bytes(events)


def midi_bytes(events):
    """A one-track MIDI file of (delta ticks, event bytes) pairs."""
    track = b"".join(variable_length(d) + e for d, e in events)
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def truth_rows(name, notes):
    seconds_per_tick = TEMPO_US / 1e6 / TICKS_PER_BEAT
    start = TICKS_PER_BEAT
    for i, q in enumerate(notes):
        hz = 440.0 * 2 ** ((q - 138) / 24)
        begin, end = start * seconds_per_tick, (start + NOTE_TICKS) * seconds_per_tick
        yield f"{name},{i},{begin:.4f},{end:.4f},{q},{hz:.3f}"
        start += NOTE_TICKS + GAP_TICKS


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    lines = ["timbre,note,start_s,end_s,quarter_tone,hz"]
    for name, program, low, high, _, _ in TIMBRES:
        notes = phrase(low, high)
        with open(f"{sys.argv[1]}/{name}.mid", "wb") as f:
            f.write(midi_file(program, notes))
        lines.extend(truth_rows(name, notes))
    text = "\n".join(lines) + "\n"
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
