#!/usr/bin/python3
"""Writes the game's two background pieces as standard MIDI files.

"オリジナル" (ORIGINAL.MID) is a cheerful loop in C major; "バトル" (PLIMBER2.MID) is
faster and tenser, in A minor. Both use General MIDI instruments with drums on
channel 10, end on the tonic with every note released, and stop right after the
last bar, so the game's one-second restart sounds like an intended loop.
Standard library only; each run writes the same bytes.

    /usr/bin/python3 tools/midigen/midigen.py resources/music
"""

import struct
import sys
from pathlib import Path

PPQ = 480                    # ticks per quarter note
EIGHTH = PPQ // 2
BAR = 4 * PPQ                # every piece is in 4/4

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# General MIDI programs (numbered from 0) and drum keys.
MARIMBA, ELECTRIC_PIANO, FINGER_BASS, SYNTH_BASS = 12, 4, 33, 38
STRINGS, SQUARE_LEAD, SAW_LEAD, FLUTE = 48, 80, 81, 73
KICK, SNARE, CLOSED_HAT, OPEN_HAT, CRASH = 36, 38, 42, 46, 49
LOW_TOM, MID_TOM, HIGH_TOM = 45, 47, 50
DRUM_CHANNEL = 9             # channel 10 as musicians count


def pitch(name):
    """'C4' → 60, 'G#5' → 80, 'Bb3' → 58."""
    letter, rest = name[0], name[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + NOTE_NAMES[letter] + shift


def line(text):
    """Parses 'E5:2 r:1 G5:1' (durations in eighths) into (pitch or None, ticks)."""
    notes = []
    for word in text.split():
        name, eighths = word.split(":")
        notes.append((None if name == "r" else pitch(name), int(eighths) * EIGHTH))
    return notes


class Track:
    """Note and controller events of one part, collected with absolute times."""

    def __init__(self, name, channel=0, program=None, volume=100, pan=64, reverb=40):
        self.events = []               # (tick, order, bytes); note-offs sort first
        self.channel = channel
        self.volume = volume
        self.add(0, 0, b"\xff\x03" + varlen(len(name.encode())) + name.encode())
        if program is not None:
            self.add(0, 1, bytes([0xC0 | channel, program]))
        for controller, value in ((7, volume), (10, pan), (91, reverb), (93, 0)):
            self.add(0, 1, bytes([0xB0 | channel, controller, value]))

    def add(self, tick, order, data):
        self.events.append((tick, order, data))

    def note(self, tick, key, length, velocity):
        self.add(tick, 2, bytes([0x90 | self.channel, key, velocity]))
        self.add(tick + length, 0, bytes([0x80 | self.channel, key, 0]))

    def melody(self, start, notes, velocity, legato=0.92):
        tick = start
        for key, length in notes:
            if key is not None:
                self.note(tick, key, int(length * legato), velocity)
            tick += length
        return tick

    def fade_out(self, start, end):
        """Lowers the channel volume to nothing between two times, then silences every
        voice still sounding. Long tails (a crash cymbal rings for seconds) would
        otherwise keep the piece "playing" and delay the restart of the loop."""
        steps = max(1, (end - start) // (EIGHTH // 2))
        for i in range(1, steps + 1):
            level = round(self.volume * (1 - i / steps))
            self.add(start + (end - start) * i // steps, 1, bytes([0xB0 | self.channel, 7, level]))
        self.add(end, 3, bytes([0xB0 | self.channel, 120, 0]))        # all sound off

    def chunk(self, end):
        """The MTrk chunk: events in time order, then the end of the track at `end`."""
        data = bytearray()
        now = 0
        for tick, _, event in sorted(self.events, key=lambda e: (e[0], e[1])):
            data += varlen(tick - now) + event
            now = tick
        data += varlen(max(0, end - now)) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def conductor(title, bpm):
    track = Track(title)
    track.add(0, 1, b"\xff\x51\x03" + (60_000_000 // bpm).to_bytes(3, "big"))
    track.add(0, 1, b"\xff\x58\x04\x04\x02\x18\x08")          # 4/4
    return track


def midi_file(tracks, end):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return header + b"".join(t.chunk(end) for t in tracks)


def split_chord(name):
    """'Am' → ('A', 'm'), 'G7' → ('G', '7'), 'C' → ('C', '')."""
    for suffix in ("m7", "7", "m"):
        if name.endswith(suffix) and len(name) > len(suffix):
            return name[: -len(suffix)], suffix
    return name, ""


def finish(parts, bars):
    """The final chord rings for two beats, then fades over four; the piece ends there."""
    last = (bars - 1) * BAR
    end = last + 6 * PPQ
    for part in parts:
        part.fade_out(last + 2 * PPQ, end)
    return end


def chord(name):
    """'C' → C major triad, 'Am' → A minor, 'E7' → E dominant seventh, voiced F#3…F5."""
    letter, kind = split_chord(name)
    root = pitch(letter + "4")
    if root > pitch("F#4"):
        root -= 12
    third = 3 if kind.startswith("m") else 4
    tones = [root, root + third, root + 7]
    if kind.endswith("7"):
        tones.append(root + 10)
    return tones


def bass_root(name, octave):
    return pitch(split_chord(name)[0] + str(octave))


# ---------------------------------------------------------------- "オリジナル"

ORIGINAL_BPM = 128
ORIGINAL_CHORDS = (
    # A
    ["C", "Am", "F", "G", "C", "Am", "Dm G", "C"]
    # B
    + ["F", "G", "Em", "Am", "F", "G", "Am", "G"]
    # A again, closing on the tonic
    + ["C", "Am", "F", "G", "C", "Am", "Dm G", "C"]
)
ORIGINAL_TUNE = [
    "E5:1 G5:1 C6:2 B5:1 A5:1 G5:2",
    "A5:2 E5:2 C5:2 E5:2",
    "F5:1 A5:1 C6:2 A5:1 G5:1 F5:2",
    "G5:3 F5:1 E5:2 D5:2",
    "E5:1 G5:1 C6:2 D6:1 E6:1 D6:2",
    "C6:2 A5:2 B5:1 C6:1 A5:2",
    "F5:1 A5:1 D6:2 B5:1 A5:1 G5:2",
    "C6:6 r:2",
    "A5:3 G5:1 F5:2 A5:2",
    "B5:3 A5:1 G5:2 B5:2",
    "G5:2 E5:2 B5:2 G5:2",
    "C6:3 B5:1 A5:4",
    "A5:1 C6:1 F6:2 E6:1 D6:1 C6:2",
    "B5:1 D6:1 G6:2 F6:1 E6:1 D6:2",
    "E6:2 C6:2 A5:2 C6:2",
    "D6:4 B5:2 G5:2",
    "E5:1 G5:1 C6:2 B5:1 A5:1 G5:2",
    "A5:2 E5:2 C5:2 E5:2",
    "F5:1 A5:1 C6:2 A5:1 G5:1 F5:2",
    "G5:3 F5:1 E5:2 D5:2",
    "E5:1 G5:1 C6:2 D6:1 E6:1 D6:2",
    "C6:2 A5:2 B5:1 C6:1 A5:2",
    "F5:1 A5:1 D6:2 B5:1 D6:1 G5:2",
    "C6:8",
]


def original():
    assert len(ORIGINAL_TUNE) == len(ORIGINAL_CHORDS)
    bars = len(ORIGINAL_CHORDS)
    lead = Track("Melody", 0, SQUARE_LEAD, volume=78, pan=64, reverb=50)
    echo = Track("Marimba", 1, MARIMBA, volume=64, pan=88, reverb=40)
    keys = Track("Piano", 2, ELECTRIC_PIANO, volume=72, pan=44, reverb=50)
    bass = Track("Bass", 3, FINGER_BASS, volume=92, pan=64, reverb=10)
    drums = Track("Drums", DRUM_CHANNEL, None, volume=88, pan=64, reverb=30)

    for bar, (text, harmony) in enumerate(zip(ORIGINAL_TUNE, ORIGINAL_CHORDS)):
        start = bar * BAR
        last = bar == bars - 1
        if lead.melody(start, line(text), 96) != start + BAR:
            raise ValueError(f"bar {bar + 1} of the tune is not four beats long")
        # The marimba doubles the tune an octave lower in the B section.
        if 8 <= bar < 16:
            echo.melody(start, [(k - 12 if k else None, n) for k, n in line(text)], 78, legato=0.6)
        names = harmony.split()
        span = BAR // len(names)
        for i, name in enumerate(names):
            at = start + i * span
            tones = chord(name)
            root = bass_root(name, 2)
            if last:
                for key in tones + [tones[0] + 12]:
                    keys.note(at, key, BAR - EIGHTH, 80)
                bass.note(at, root, BAR - EIGHTH, 100)
                continue
            # Bouncy off-beat chords and a walking root–fifth bass.
            for beat in range(0, span, PPQ):
                keys.note(at + beat + EIGHTH, tones[0], EIGHTH - 40, 64)
                for key in tones[1:]:
                    keys.note(at + beat + EIGHTH, key, EIGHTH - 40, 60)
            pattern = [0, 7, 12, 7] if span == BAR else [0, 7]
            for j, step in enumerate(pattern):
                bass.note(at + j * PPQ, root + step, PPQ - 60, 100 if j % 2 == 0 else 86)

        if last:
            drums.note(start, CRASH, PPQ, 100)
            drums.note(start, KICK, PPQ, 110)
            continue
        if bar % 8 == 0:
            drums.note(start, CRASH, PPQ, 96)
        for beat in range(4):
            at = start + beat * PPQ
            drums.note(at, KICK if beat % 2 == 0 else SNARE, EIGHTH, 104 if beat % 2 == 0 else 92)
            drums.note(at, CLOSED_HAT, EIGHTH // 2, 70)
            drums.note(at + EIGHTH, CLOSED_HAT, EIGHTH // 2, 52)
        if bar % 8 == 7:
            # A short tom fill leads into the next section.
            for i, tom in enumerate((HIGH_TOM, MID_TOM, LOW_TOM)):
                drums.note(start + 3 * PPQ + i * (PPQ // 3), tom, EIGHTH, 88)

    end = finish([lead, echo, keys, bass, drums], bars)
    tracks = [conductor("オリジナル", ORIGINAL_BPM), lead, echo, keys, bass, drums]
    return midi_file(tracks, end), bars, ORIGINAL_BPM


# ---------------------------------------------------------------- "バトル"

BATTLE_BPM = 160
BATTLE_CHORDS = (
    ["Am", "Am", "F", "E7"]                                  # intro
    + ["Am", "F", "G", "Am", "Am", "F", "E7", "E7"]          # A
    + ["Dm", "Am", "Dm", "E7", "F", "G", "E7", "E7"]         # B
    + ["Am", "F", "G", "Am", "Am", "F", "E7", "E7"]          # A again
    + ["Am", "F", "E7", "Am"]                                # ending on the tonic
)
BATTLE_TUNE = (
    ["r:8", "r:8", "r:8", "r:6 E5:1 G#5:1"]
    + [
        "A5:1 A5:1 C6:2 B5:1 A5:1 E5:2",
        "F5:1 F5:1 A5:2 G5:1 F5:1 E5:2",
        "D5:1 D5:1 G5:2 F5:1 E5:1 D5:2",
        "E5:3 D5:1 C5:2 B4:2",
        "A5:1 A5:1 C6:2 D6:1 E6:1 D6:2",
        "C6:1 A5:1 F5:1 A5:1 C6:2 B5:2",
        "G#5:2 B5:2 E6:2 D6:1 B5:1",
        "G#5:4 E5:4",
    ]
    + [
        "D5:2 F5:2 A5:3 G5:1",
        "E5:2 A5:2 C6:3 B5:1",
        "A5:1 G5:1 F5:1 E5:1 D5:2 F5:2",
        "E5:2 G#5:2 B5:4",
        "C6:2 A5:2 F5:2 A5:2",
        "D6:2 B5:2 G5:2 B5:2",
        "E6:3 D6:1 C6:1 B5:1 A5:1 G#5:1",
        "B5:6 E5:1 G#5:1",
    ]
    + [
        "A5:1 A5:1 C6:2 B5:1 A5:1 E5:2",
        "F5:1 F5:1 A5:2 G5:1 F5:1 E5:2",
        "D5:1 D5:1 G5:2 F5:1 E5:1 D5:2",
        "E5:3 D5:1 C5:2 B4:2",
        "A5:1 A5:1 C6:2 D6:1 E6:1 D6:2",
        "C6:1 A5:1 F5:1 A5:1 C6:2 B5:2",
        "G#5:2 B5:2 E6:2 D6:1 B5:1",
        "G#5:4 B5:4",
    ]
    + ["C6:4 B5:4", "A5:4 F5:4", "G#5:4 B5:4", "A5:8"]
)


def battle():
    assert len(BATTLE_TUNE) == len(BATTLE_CHORDS)
    bars = len(BATTLE_CHORDS)
    lead = Track("Lead", 0, SAW_LEAD, volume=58, pan=64, reverb=45)
    flute = Track("Flute", 1, FLUTE, volume=48, pan=90, reverb=60)
    strings = Track("Strings", 2, STRINGS, volume=52, pan=40, reverb=60)
    bass = Track("Bass", 3, SYNTH_BASS, volume=70, pan=64, reverb=10)
    drums = Track("Drums", DRUM_CHANNEL, None, volume=72, pan=64, reverb=25)

    for bar, (text, name) in enumerate(zip(BATTLE_TUNE, BATTLE_CHORDS)):
        start = bar * BAR
        last = bar == bars - 1
        if lead.melody(start, line(text), 100, legato=0.85) != start + BAR:
            raise ValueError(f"bar {bar + 1} of the tune is not four beats long")
        # In the B section a soft flute doubles the lead an octave up.
        if 12 <= bar < 20:
            flute.melody(start, [(k + 12 if k else None, n) for k, n in line(text)], 70, legato=0.8)
        tones = chord(name)
        root = bass_root(name, 2)
        if last:
            for key in [pitch("A3"), pitch("C4"), pitch("E4"), pitch("A4")]:
                strings.note(start, key, BAR - EIGHTH, 90)
            bass.note(start, pitch("A1"), BAR - EIGHTH, 110)
            drums.note(start, CRASH, PPQ, 110)
            drums.note(start, KICK, PPQ, 120)
            continue
        for key in tones:
            strings.note(start, key, BAR - 30, 70)
        # Driving eighths with an octave kick on the "and" of two and four.
        for i in range(8):
            step = 12 if i in (3, 7) else 0
            bass.note(start + i * EIGHTH, root + step, EIGHTH - 30, 104 if i % 2 == 0 else 88)

        if bar % 8 == 4 or bar == 0:
            drums.note(start, CRASH, PPQ, 100)
        fill = bar % 8 == 3                  # the last bar before each section
        for i in range(8):
            at = start + i * EIGHTH
            if fill and i >= 4:
                drums.note(at, (HIGH_TOM, HIGH_TOM, MID_TOM, LOW_TOM)[i - 4], EIGHTH, 96)
                drums.note(at + EIGHTH // 2, SNARE, EIGHTH // 2, 70)
                continue
            if i in (0, 3, 4):
                drums.note(at, KICK, EIGHTH, 110)
            if i in (2, 6):
                drums.note(at, SNARE, EIGHTH, 100)
            hat = OPEN_HAT if i == 7 and bar % 2 == 1 else CLOSED_HAT
            drums.note(at, hat, EIGHTH // 2, 76 if i % 2 == 0 else 58)

    end = finish([lead, flute, strings, bass, drums], bars)
    tracks = [conductor("バトル", BATTLE_BPM), lead, flute, strings, bass, drums]
    return midi_file(tracks, end), bars, BATTLE_BPM


PIECES = {"ORIGINAL.MID": original, "PLIMBER2.MID": battle}


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    folder = Path(argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, compose in PIECES.items():
        data, bars, bpm = compose()
        (folder / name).write_bytes(data)
        beats = (bars - 1) * 4 + 6               # the last bar rings on for two beats
        print(f"{name}  {len(data)} bytes  {bars} bars at {bpm} bpm, {beats * 60 / bpm:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
