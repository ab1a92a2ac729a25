#!/usr/bin/env python3
"""Writes complete.wav, the sound played when a long computation ends (coverage option 0x100).

A two-note chime made here: 0.18 s at 880 Hz then 0.30 s at 1320 Hz, each with a short attack
and an exponential decay, 22050 samples a second, 16-bit mono PCM in a RIFF/WAVE file.

Run it from any folder: python3 data/make_complete_wav.py
"""
import math
import os
import struct

RATE = 22050


def note(freq_hz, seconds, amplitude=0.45):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.005)
        decay = math.exp(-t * 6.0)
        out.append(amplitude * attack * decay * math.sin(2 * math.pi * freq_hz * t))
    return out


def main():
    samples = note(880.0, 0.18) + note(1320.0, 0.30)
    pcm = b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(pcm))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "complete.wav")
    with open(path, "wb") as f:
        f.write(header + pcm)


if __name__ == "__main__":
    main()
