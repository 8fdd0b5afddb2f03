#!/usr/bin/env python3
"""Puts the dry corpus renders into a room: reverberation, a laptop microphone's band, noise.

A condition is a chain of up to three steps, named by their parts joined with '+':
  small, medium           sox reverb of a small or a medium room (wet and dry, as a microphone
                          a metre away hears it)
  laptop                  the band of a laptop's microphone: 150 Hz - 7 kHz
  pinkNN, humfanNN        noise added at NN dB signal-to-noise: pink noise, or mains hum with
                          its harmonics over a fan's rumble and blade tone
The signal keeps the dry render's RMS, so the detectors' level gates see what they saw dry.
The SNR compares RMS over the whole file (the notes fill four fifths of it) after the band,
which the noise passes through too: the noise is in the room, in front of the microphone.
Every step runs sox in repeatable mode, so a condition renders the same file every time.
"""
import os
import re
import subprocess

REVERB = {
    # reverberance %, HF damping %, room scale %, stereo depth %, pre-delay ms, wet gain dB
    "small": ["reverb", "35", "60", "30", "0", "5", "-4"],
    "medium": ["reverb", "60", "40", "70", "0", "15", "-2"],
}
LAPTOP_BAND = ["sinc", "150-7000"]

# The hum-and-fan mix: 50 Hz mains and its harmonics (the odd ones stronger, as a transformer's
# are), a fan's broadband rumble (brown noise) and its hiss (pink noise above 1 kHz), and a blade
# tone at 118 Hz that wavers. Each synth writes one channel; remix sums them with these weights.
HUMFAN_SYNTH = ["sine", "50", "sine", "100", "sine", "150", "sine", "250", "brownnoise", "pinknoise",
                "sine", "118"]
HUMFAN_WEIGHTS = ["0.30", "0.10", "0.20", "0.08", "1.0", "0.15", "0.12"]

# Every SNR in the medium room; the small room at the SNR of the targets.
ALL = ["dry", "small", "medium", "small+laptop", "medium+laptop"] + [
    f"medium+laptop+{noise}{snr}" for noise in ("pink", "humfan") for snr in (30, 20, 10, 5)] + [
    f"small+laptop+{noise}10" for noise in ("pink", "humfan")]


def sox(*args):
    subprocess.run(["sox", "-R", "-V1", *args], check=True, capture_output=True)


def rms(path):
    """The RMS of a file's samples, from sox's stat effect."""
    out = subprocess.run(["sox", "-V1", path, "-n", "stat"], check=True, capture_output=True, text=True).stderr
    return float(re.search(r"RMS\s+amplitude:\s+([0-9.eE+-]+)", out).group(1))


def duration(path):
    return float(subprocess.run(["soxi", "-D", path], check=True, capture_output=True, text=True).stdout)


def float_wav(path):
    return ["-e", "floating-point", "-b", "32", path]


def parts(condition):
    """(room or None, laptop band?, noise kind or None, snr dB or None)."""
    room = band = noise = snr = None
    for part in condition.split("+"):
        if part in REVERB:
            room = part
        elif part == "laptop":
            band = True
        elif match := re.fullmatch(r"(pink|humfan)(\d+)", part):
            noise, snr = match.group(1), int(match.group(2))
        elif part != "dry":
            raise ValueError(f"unknown condition part {part!r} in {condition!r}")
    return room, bool(band), noise, snr


def make_noise(kind, seconds, out):
    if kind == "pink":
        sox("-n", "-r", "48000", "-c", "1", *float_wav(out), "synth", f"{seconds:.3f}", "pinknoise")
        return
    channels = len(HUMFAN_WEIGHTS)
    remix = ",".join(f"{i + 1}v{w}" for i, w in enumerate(HUMFAN_WEIGHTS))
    layers = f"{out}.layers.wav"
    sox("-n", "-r", "48000", "-c", str(channels), *float_wav(layers), "synth", f"{seconds:.3f}", *HUMFAN_SYNTH)
    sox(layers, *float_wav(out), "remix", remix, "tremolo", "0.7", "20")
    os.remove(layers)


def render(dry, condition, out, work):
    """Writes the dry render `dry` under `condition` to `out` (32-bit float, 48 kHz, mono)."""
    room, band, noise, snr = parts(condition)
    dry_rms = rms(dry)
    signal = f"{work}/signal.wav"
    effects = (REVERB[room] if room else []) + (LAPTOP_BAND if band else [])
    sox("-G", dry, *float_wav(signal), *effects) if effects else sox(dry, *float_wav(signal))
    level = dry_rms / rms(signal)
    if noise is None:
        sox("-v", f"{level:.6f}", signal, *float_wav(out))
        return
    raw_noise, banded_noise = f"{work}/noise-raw.wav", f"{work}/noise.wav"
    make_noise(noise, duration(signal), raw_noise)
    sox(raw_noise, *float_wav(banded_noise), *(LAPTOP_BAND if band else []))
    noise_level = dry_rms / 10 ** (snr / 20) / rms(banded_noise)
    sox("-m", "-v", f"{level:.6f}", signal, "-v", f"{noise_level:.6f}", banded_noise, *float_wav(out))
    for path in (signal, raw_noise, banded_noise):
        os.remove(path)
