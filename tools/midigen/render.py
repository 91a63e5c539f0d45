#!/usr/bin/python3
"""Renders a MIDI file the way the game plays it, to check how it sounds.

Plays the file through SDL_mixer (FluidSynth with Debian's GM soundfont) on SDL's
disk audio driver, which records the mix in real time, then writes a WAVE file and
prints the length, the peak and the loudness. Standard library only (ctypes).

    /usr/bin/python3 tools/midigen/render.py resources/music/ORIGINAL.MID /tmp/original.wav
"""

import ctypes
import math
import os
import struct
import sys
import tempfile
import time
from pathlib import Path

RATE = 44100
SOUNDFONTS = (
    "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
)


def render(midi, raw):
    os.environ["SDL_AUDIODRIVER"] = "disk"
    os.environ["SDL_DISKAUDIOFILE"] = str(raw)
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    mixer = ctypes.CDLL("libSDL2_mixer-2.0.so.0")
    mixer.Mix_LoadMUS.restype = ctypes.c_void_p
    mixer.Mix_FreeMusic.argtypes = [ctypes.c_void_p]
    mixer.Mix_PlayMusic.argtypes = [ctypes.c_void_p, ctypes.c_int]
    mixer.Mix_GetError = sdl.SDL_GetError
    sdl.SDL_GetError.restype = ctypes.c_char_p
    if sdl.SDL_Init(0x10) != 0:                                   # audio only
        raise RuntimeError(sdl.SDL_GetError().decode())
    try:
        if mixer.Mix_OpenAudio(RATE, 0x8010, 2, 1024) != 0:       # signed 16-bit stereo
            raise RuntimeError(sdl.SDL_GetError().decode())
        font = next((f for f in SOUNDFONTS if Path(f).exists()), None)
        if font:
            mixer.Mix_SetSoundFonts(font.encode())
        music = mixer.Mix_LoadMUS(str(midi).encode())
        if not music:
            raise RuntimeError(sdl.SDL_GetError().decode())
        started = time.monotonic()
        mixer.Mix_PlayMusic(music, 0)
        while mixer.Mix_PlayingMusic():
            time.sleep(0.05)
        seconds = time.monotonic() - started
        mixer.Mix_FreeMusic(music)
        mixer.Mix_CloseAudio()
        return seconds
    finally:
        sdl.SDL_Quit()


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        raw = Path(folder) / "mix.raw"
        seconds = render(argv[1], raw)
        data = raw.read_bytes()
    data = data[: len(data) // 4 * 4]
    samples = struct.unpack(f"<{len(data) // 2}h", data)
    peak = max(abs(s) for s in samples) if samples else 0
    rms = math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))
    last = max((i for i, s in enumerate(samples) if abs(s) > 64), default=0)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16)
    header += b"data" + struct.pack("<I", len(data))
    Path(argv[2]).write_bytes(header + data)
    print(f"{argv[1]}: played {seconds:.1f} s, audible until {last / 2 / RATE:.1f} s, "
          f"peak {20 * math.log10(max(peak, 1) / 32768):.1f} dBFS, "
          f"RMS {20 * math.log10(max(rms, 1) / 32768):.1f} dBFS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
