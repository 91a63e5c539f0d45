#!/usr/bin/python3
"""Synthesises the game's five sound effects as small WAVE files.

Every effect is mono, 11025 samples per second, 8-bit unsigned PCM with the plain
44-byte header, and has a fixed length in bytes (the game's timing of dropped
effects depends on how long each one sounds). Standard library only; the output is
the same on every run.

    /usr/bin/python3 tools/wavegen/wavegen.py resources/waves
"""

import math
import struct
import sys
from pathlib import Path

RATE = 11025
HEADER_BYTES = 44

# Effect name → exact file size in bytes.
FILE_SIZES = {
    "ID_WAVEDROP": 2197,
    "ID_WAVEDEL": 4647,
    "ID_WAVEPAUSE": 5562,
    "ID_WAVEFLYUP": 10048,
    "ID_WAVEBREAK": 11072,
}

PEAK = 0.80          # loudest sample after normalising, as a fraction of full scale
FADE_IN = 0.004      # seconds; keeps the first sample from clicking
FADE_OUT = 0.025     # seconds; lands the last samples softly on silence


class Noise:
    """A small linear congruential generator, so the noise is the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state >> 8) / float(1 << 23) - 1.0   # -1 … 1


class OnePole:
    """First-order low-pass filter with a cut-off that may change per sample."""

    def __init__(self):
        self.value = 0.0

    def step(self, sample, cutoff):
        k = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
        self.value += k * (sample - self.value)
        return self.value


def sample_count(name):
    return FILE_SIZES[name] - HEADER_BYTES


def tone(phase_hz, t, partials=((1, 1.0),)):
    """A sum of sine partials (multiple, weight) of one fundamental. Partials too high
    for the sample rate are left out; they would fold back as harsh off-key tones."""
    return sum(w * math.sin(2 * math.pi * phase_hz * m * t)
               for m, w in partials if phase_hz * m < 0.45 * RATE)


def drop(n):
    """A soft landing thud: a short low sine that sags in pitch, with a muffled tap."""
    out = []
    noise, tap = Noise(11), OnePole()
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 70 + 110 * math.exp(-t / 0.035)
        phase += 2 * math.pi * freq / RATE
        body = math.sin(phase) * math.exp(-t / 0.055)
        click = tap.step(noise.next(), 900) * math.exp(-t / 0.012)
        out.append(body + 0.8 * click)
    return out


def delete(n):
    """A bright erase sparkle: a fast rising arpeggio of bell tones with a shimmer."""
    notes = [1318.5, 1661.2, 1975.5, 2637.0]          # E6, G#6, B6, E7
    step = 0.065
    bell = ((1, 1.0), (2.01, 0.35), (3.0, 0.12))
    noise, air = Noise(23), OnePole()
    out = []
    for i in range(n):
        t = i / RATE
        s = 0.0
        for k, f in enumerate(notes):
            start = k * step
            if t >= start:
                local = t - start
                attack = min(1.0, local / 0.004)
                s += attack * math.exp(-local / 0.11) * tone(f, local, bell) * (0.9 - 0.1 * k)
        hiss = noise.next() - air.step(noise.next(), 3000)   # keep only the bright part
        s += 0.12 * hiss * math.exp(-t / 0.15)
        out.append(s)
    return out


def pause(n):
    """A pause chime: two soft bell notes a fourth apart (B5, then E6)."""
    bell = ((1, 1.0), (2.0, 0.3), (3.01, 0.1), (4.2, 0.05))
    out = []
    for i in range(n):
        t = i / RATE
        s = math.exp(-t / 0.16) * tone(987.8, t, bell) * min(1.0, t / 0.005)
        second = t - 0.14
        if second >= 0:
            s += 1.1 * math.exp(-second / 0.20) * tone(1318.5, second, bell) * min(1.0, second / 0.005)
        out.append(s)
    return out


def flyup(n):
    """A rising fly-up whoosh: airy noise whose brightness climbs with a gliding whistle."""
    length = n / RATE
    noise, low, lower = Noise(37), OnePole(), OnePole()
    phase = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        x = t / length
        # Grows for most of the effect, then falls away quickly at the top.
        swell = (x / 0.72) ** 1.5 if x < 0.72 else math.cos(0.5 * math.pi * (x - 0.72) / 0.28)
        cutoff = 250 + 3200 * x * x
        band = low.step(noise.next(), cutoff) - lower.step(noise.next(), cutoff * 0.3)
        freq = 220 * (2 ** (3.0 * x))                      # three octaves up
        phase += 2 * math.pi * freq / RATE
        whistle = 0.35 * math.sin(phase) * swell
        out.append(2.2 * band * swell + whistle)
    return out


def crash(n):
    """A heavy crash: a deep falling thump under a burst of rubble that settles."""
    noise, rubble, darker = Noise(53), OnePole(), OnePole()
    crackle = Noise(71)
    phase = 0.0
    out = []
    for i in range(n):
        t = i / RATE
        freq = 45 + 90 * math.exp(-t / 0.08)
        phase += 2 * math.pi * freq / RATE
        thump = math.sin(phase) * math.exp(-t / 0.22)
        cutoff = 300 + 2500 * math.exp(-t / 0.12)
        burst = rubble.step(noise.next(), cutoff) * math.exp(-t / 0.30)
        rumble = darker.step(noise.next(), 180) * math.exp(-t / 0.45)
        # Small pieces that keep falling for a while.
        bits = 0.0
        if crackle.next() > 0.985:
            bits = crackle.next() * math.exp(-t / 0.35)
        out.append(thump + 2.0 * burst + 3.0 * rumble + 0.5 * bits)
    return out


def finish(samples):
    """Fades both ends, removes any offset, normalises to PEAK and quantises to 8 bits."""
    n = len(samples)
    mean = sum(samples) / n
    samples = [s - mean for s in samples]
    fade_in, fade_out = int(FADE_IN * RATE), int(FADE_OUT * RATE)
    for i in range(fade_in):
        samples[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_in)
    for i in range(fade_out):
        samples[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_out)
    samples[-1] = 0.0
    peak = max(abs(s) for s in samples) or 1.0
    scale = PEAK * 127.0 / peak
    return bytes(max(1, min(255, 128 + round(s * scale))) for s in samples)


def wave_file(data):
    """The canonical 44-byte header of mono 8-bit PCM, then the samples (no pad byte)."""
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE, 1, 8)
    header += b"data" + struct.pack("<I", len(data))
    return header + data


EFFECTS = {
    "ID_WAVEDROP": drop,
    "ID_WAVEDEL": delete,
    "ID_WAVEPAUSE": pause,
    "ID_WAVEFLYUP": flyup,
    "ID_WAVEBREAK": crash,
}


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    folder = Path(argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in EFFECTS.items():
        data = finish(make(sample_count(name)))
        blob = wave_file(data)
        if len(blob) != FILE_SIZES[name]:
            print(f"{name}: {len(blob)} bytes, expected {FILE_SIZES[name]}", file=sys.stderr)
            return 1
        (folder / f"{name}.wav").write_bytes(blob)
        low, high = min(data), max(data)
        print(f"{name}.wav  {len(blob)} bytes  {len(data) / RATE:.3f} s  samples {low}…{high}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
