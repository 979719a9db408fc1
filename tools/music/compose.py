#!/usr/bin/env python3
"""compose: turns a tune written as notes (tools/music/tunes/NAME.tune) into a MIDI file, and renders
it with a General MIDI soundfont into the Ogg Vorbis file the game plays: a looping track, or a
sting or effect played once.

  compose.py midi TUNE OUT.mid      the tune's notes as a standard MIDI file (one pass)
  compose.py check                  every tune still gives its checked-in .mid, byte for byte
  compose.py render [NAME...]       every tune (or the named ones): .mid beside it, .ogg into assets/

A looping track is brought to a typical second (the median of its one-second levels) of MUSIC_LEVEL,
so that the game's event sounds are heard over it; a sting or an effect to a peak of 85 % of full
scale. Rendering needs fluidsynth, fluid-soundfont-gm and vorbis-tools. The .ogg files are checked
in, so a build never renders; run `render` after changing a tune, and commit the .tune, .mid and .ogg.

The notation, one statement a line ("#" after a space starts a comment):
  out music/zib_cafe/zib_cafe1.ogg      where render writes, under assets/audio/
  tempo 120                             quarter notes a minute
  meter 4                               beats a bar
  swing 2/3                             each beat's second eighth falls at 2/3 of it (1/2: straight)
  quality 0                             the Ogg encoder's quality (-1 to 10)
  once                                  played once, not looped: a sting or an effect, which ends
                                        where its last notes have died away
  part NAME program=N [drums] [style=S] [octave=N] [vel=N] [volume=N] [pan=N] [reverb=N]
       [chorus=N] [gate=F] [step=F]     one instrument: a GM program (0-127) or the drum kit
  section NAME [from OTHER]             a stretch of music; "from" starts with OTHER's lines
    chords: C/4 Am/4 F/2 G7/2           the harmony, SYMBOL/BEATS; fixes the section's length
    NAME: e5/1 g5/.5 a5 r/2 c5+e5/2     a part's notes: NOTE[OCTAVE][/BEATS]; r rests; + stacks
    NAME: ~ | ~arp                      the part follows the chords in its style (or the one named)
    NAME: k.h.s.h.*4                    a drum part: one character a step, one pattern a bar
    NAME: -                             the part is silent in this section (drops an inherited line)
  play A A B A2                         the sections in order; the last joins back to the first

Durations and octaves carry on from the note before. "|" may mark bars and is checked against the
meter. A bar's first beat sounds a little louder, an off-beat a little softer.
Styles: block (held chords), arp (chord tones up and down, one each step), strum (the chord on each
beat), pah (the root an octave down on the bar's first beat, the chord on the others), root (the
root held), rootfifth (root, then fifth half-way), walk (root, third, fifth, then sixth or, on a
minor chord, seventh, a beat each). Block, strum and pah voice the chord inside the part's octave.
Drums: k kick, s snare, x side stick, w clap, h o p closed, open and pedal hi-hat, r ride, c crash,
l m low and middle tom, t tambourine, b cabasa, g shaker, i triangle, j claves, u cowbell, q y low
and high wood block; an upper-case letter is accented.
"""

import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from array import array
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
TUNES = os.path.join(HERE, "tunes")
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "audio"))
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
DIVISION = 480  # ticks a quarter note
RATE = 44100
# The level of a looping track's typical second (the median of its one-second levels), in decibels
# of full scale: some 6 dB under what its loudest notes would allow, the room a game's event sounds
# need to be heard over it at the same volume setting.
MUSIC_LEVEL = -24.0

NOTE_NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
CHORD_SHAPES = {
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10), "maj7": (0, 4, 7, 11),
    "6": (0, 4, 7, 9), "m6": (0, 3, 7, 9), "dim": (0, 3, 6), "dim7": (0, 3, 6, 9), "aug": (0, 4, 8),
    "sus2": (0, 2, 7), "sus4": (0, 5, 7), "9": (0, 4, 7, 10, 14), "add9": (0, 4, 7, 14),
    "m9": (0, 3, 7, 10, 14), "7sus4": (0, 5, 7, 10),
}
DRUMS = {"k": 36, "s": 38, "h": 42, "o": 46, "p": 44, "r": 51, "c": 49, "t": 54, "w": 39,
         "l": 45, "m": 47, "x": 37, "b": 69, "g": 82, "i": 81, "j": 75, "u": 56,
         "q": 77, "y": 76}
KEYWORDS = ("out", "tempo", "meter", "swing", "quality", "once", "part", "section", "play")
STYLES = ("block", "arp", "strum", "pah", "root", "rootfifth", "walk")


class TuneError(Exception):
    pass


class Part:
    def __init__(self, name, words, line):
        self.name = name
        self.drums = "drums" in words
        settings = {}
        for word in words:
            if word == "drums":
                continue
            key, sep, value = word.partition("=")
            if not sep:
                raise TuneError(f"line {line}: part {name}: '{word}' is not KEY=VALUE")
            settings[key] = value
        known = {"program", "style", "octave", "vel", "volume", "pan", "reverb", "chorus", "gate", "step"}
        for key in settings:
            if key not in known:
                raise TuneError(f"line {line}: part {name}: unknown setting '{key}'")
        self.program = _int(settings.get("program", "0"), 0, 127, line)
        self.style = settings.get("style", "block")
        if self.style not in STYLES:
            raise TuneError(f"line {line}: part {name}: unknown style '{self.style}'")
        self.octave = _int(settings.get("octave", "4"), 0, 8, line)
        self.vel = _int(settings.get("vel", "90"), 1, 127, line)
        self.volume = _int(settings.get("volume", "100"), 0, 127, line)
        self.pan = _int(settings.get("pan", "64"), 0, 127, line)
        self.reverb = _int(settings.get("reverb", "40"), 0, 127, line)
        self.chorus = _int(settings.get("chorus", "0"), 0, 127, line)
        self.gate = Fraction(settings.get("gate", "0.92"))
        self.step = Fraction(settings.get("step", "0.5"))
        self.channel = 9 if self.drums else None


def _int(text, low, high, line):
    try:
        value = int(text)
    except ValueError:
        raise TuneError(f"line {line}: '{text}' is not a whole number") from None
    if not low <= value <= high:
        raise TuneError(f"line {line}: {value} is outside {low}..{high}")
    return value


def _beats(text, line):
    try:
        value = Fraction(text)
    except (ValueError, ZeroDivisionError):
        raise TuneError(f"line {line}: '{text}' is not a length in beats") from None
    if value <= 0:
        raise TuneError(f"line {line}: a length must be above 0, not {text}")
    return value


class Tune:
    def __init__(self):
        self.out = None
        self.tempo = 120
        self.meter = 4
        self.quality = 0
        self.once = False
        self.swing = Fraction(1, 2)
        self.parts = {}
        self.sections = {}
        self.order = []


def parse(text):
    tune = Tune()
    section = None
    last = None  # the part line that a line of notes alone carries on
    for number, raw in enumerate(text.splitlines(), 1):
        line = re.sub(r"(^|\s)#.*", "", raw).strip()  # a sharp's "#" follows its note
        if not line:
            continue
        if last and not re.match(r"\w+\s*:", line) and line.split()[0] not in KEYWORDS:
            body, first = section[last]
            section[last] = (body + " " + line, first)
            continue
        last = None
        if re.match(r"\w+\s*:", line):
            if section is None:
                raise TuneError(f"line {number}: a part's line outside a section")
            name, _, body = line.partition(":")
            name = name.strip()
            if name != "chords" and name not in tune.parts:
                raise TuneError(f"line {number}: no part named '{name}'")
            section[name] = (body.strip(), number)
            last = name
            continue
        word, *rest = line.split()
        if word == "out" and len(rest) == 1:
            tune.out = rest[0]
        elif word == "tempo" and len(rest) == 1:
            tune.tempo = _int(rest[0], 20, 300, number)
        elif word == "meter" and len(rest) == 1:
            tune.meter = _int(rest[0], 1, 12, number)
        elif word == "swing" and len(rest) == 1:
            tune.swing = _beats(rest[0], number)
            if tune.swing >= 1:
                raise TuneError(f"line {number}: swing {rest[0]} is not inside the beat")
        elif word == "quality" and len(rest) == 1:
            tune.quality = float(rest[0])
        elif word == "once" and not rest:
            tune.once = True
        elif word == "part" and rest:
            tune.parts[rest[0]] = Part(rest[0], rest[1:], number)
        elif word == "section" and (len(rest) == 1 or (len(rest) == 3 and rest[1] == "from")):
            if rest[0] in tune.sections:
                raise TuneError(f"line {number}: section '{rest[0]}' again")
            section = {}
            if len(rest) == 3:
                if rest[2] not in tune.sections:
                    raise TuneError(f"line {number}: no section '{rest[2]}' before this one")
                section.update(tune.sections[rest[2]])
            tune.sections[rest[0]] = section
        elif word == "play" and rest:
            for name in rest:
                if name not in tune.sections:
                    raise TuneError(f"line {number}: play names no section '{name}'")
            tune.order += rest
        else:
            raise TuneError(f"line {number}: cannot read '{line}'")
    if not tune.order:
        raise TuneError("the tune plays nothing: no 'play' line")
    channel = 0
    for part in tune.parts.values():
        if not part.drums:
            if channel == 9:
                channel += 1
            if channel > 15:
                raise TuneError("more than 15 melodic parts")
            part.channel = channel
            channel += 1
    return tune


def parse_chords(body, line):
    chords = []
    length = Fraction(0)
    beats = None
    for token in body.replace("|", " ").split():
        symbol, _, dur = token.partition("/")
        if dur:
            beats = _beats(dur, line)
        if beats is None:
            raise TuneError(f"line {line}: the first chord needs a length")
        m = re.fullmatch(r"([A-G])([#b]?)(.*)", symbol)
        if not m or m.group(3) not in CHORD_SHAPES:
            raise TuneError(f"line {line}: cannot read chord '{symbol}'")
        root = NOTE_NAMES[m.group(1).lower()] + {"#": 1, "b": -1, "": 0}[m.group(2)]
        chords.append((length, beats, root % 12, CHORD_SHAPES[m.group(3)]))
        length += beats
    return chords, length


def parse_notes(body, meter, line):
    """(start, beats, [pitches]) for each sounding note of a melody line, and its length."""
    notes = []
    time = Fraction(0)
    bar_start = Fraction(0)
    beats, octave = Fraction(1), 4
    for token in body.split():
        if token == "|":
            if (time - bar_start) % meter:
                raise TuneError(f"line {line}: a bar of {time - bar_start} beats where the meter is {meter}")
            bar_start = time
            continue
        head, _, dur = token.partition("/")
        if dur:
            beats = _beats(dur, line)
        pitches = []
        if head != "r":
            for name in head.split("+"):
                m = re.fullmatch(r"([a-g])([#b]?)(\d?)", name)
                if not m:
                    raise TuneError(f"line {line}: cannot read note '{name}'")
                if m.group(3):
                    octave = int(m.group(3))
                pitch = 12 * (octave + 1) + NOTE_NAMES[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]
                pitches.append(pitch)
            notes.append((time, beats, pitches))
        time += beats
    return notes, time


def parse_drums(body, meter, line):
    notes = []
    time = Fraction(0)
    for token in body.replace("|", " ").split():
        pattern, _, times = token.partition("*")
        count = _int(times, 1, 999, line) if times else 1
        step = Fraction(meter, len(pattern))
        for _ in range(count):
            for i, char in enumerate(pattern):
                if char == ".":
                    continue
                if char.lower() not in DRUMS:
                    raise TuneError(f"line {line}: no drum '{char}'")
                notes.append((time + i * step, step, [DRUMS[char.lower()]], char.isupper()))
            time += meter
    return notes, time


def follow_chords(part, style, chords, meter):
    """The notes a part plays from the harmony, in its register."""
    base = 12 * (part.octave + 1)
    notes = []
    for start, beats, root, shape in chords:
        tones = [base + root + interval for interval in shape]
        low = base + root
        # Held and struck chords keep every tone inside the part's octave, so that from one chord
        # to the next each voice moves a step or two instead of the whole chord jumping.
        close = sorted({base + (root + interval) % 12 for interval in shape})
        if style == "block":
            notes.append((start, beats, close))
        elif style == "strum":
            for t in _steps(beats, Fraction(1)):
                notes.append((start + t, min(Fraction(1), beats - t), close))
        elif style == "pah":
            for t in _steps(beats, Fraction(1)):
                beat = (start + t) % meter
                notes.append((start + t, min(Fraction(1), beats - t), [low - 12] if beat == 0 else close))
        elif style == "arp":
            cycle = tones + [low + 12] + tones[-1:0:-1]  # up to the octave and down, ends not repeated
            for i, t in enumerate(_steps(beats, part.step)):
                notes.append((start + t, min(part.step, beats - t), [cycle[i % len(cycle)]]))
        elif style == "root":
            notes.append((start, beats, [low]))
        elif style == "rootfifth":
            half = beats / 2 if beats >= 2 else beats
            notes.append((start, half, [low]))
            if half < beats:
                notes.append((start + half, beats - half, [low + 7 if low + 7 - base < 12 else low - 5]))
        elif style == "walk":
            line = [low, low + shape[1], low + shape[2], low + (9 if shape[1] == 4 else 10)]
            for i, t in enumerate(_steps(beats, Fraction(1))):
                notes.append((start + t, min(Fraction(1), beats - t), [line[i % 4]]))
    return notes


def _steps(length, step):
    t = Fraction(0)
    while t < length:
        yield t
        t += step


def events(tune, passes=1):
    """Every note of the tune as (tick, channel, pitch, velocity, ticks held), in play order."""
    result = []
    offset = Fraction(0)
    for _ in range(passes):
        for name in tune.order:
            section = tune.sections[name]
            if "chords" not in section:
                raise TuneError(f"section '{name}' has no chords: its length is unknown")
            chords, length = parse_chords(*section["chords"])
            for part_name, (body, line) in section.items():
                if part_name == "chords" or body == "-":
                    continue
                part = tune.parts[part_name]
                if part.drums:
                    notes, got = parse_drums(body, tune.meter, line)
                elif body.startswith("~"):
                    style = body[1:] or part.style
                    if style not in STYLES:
                        raise TuneError(f"line {line}: unknown style '{style}'")
                    notes, got = follow_chords(part, style, chords, tune.meter), length
                else:
                    notes, got = parse_notes(body, tune.meter, line)
                if got != length:
                    raise TuneError(f"line {line}: {part_name} runs {got} beats"
                                    f" where section '{name}' runs {length}")
                for note in notes:
                    start, beats, pitches = note[0], note[1], note[2]
                    accent = note[3] if len(note) > 3 else False
                    vel = max(1, min(127, part.vel + (25 if accent else 0) + lilt(start, tune.meter)))
                    begin = offset + swung(start, tune.swing)
                    held = swung(start + beats, tune.swing) - swung(start, tune.swing)
                    held = held if part.drums else held * part.gate
                    for pitch in pitches:
                        if not 0 <= pitch <= 127:
                            raise TuneError(f"line {line}: pitch {pitch} is outside MIDI's range")
                        result.append((_ticks(begin), part.channel, pitch, vel, max(1, _ticks(held))))
            offset += length
    return result, _ticks(offset)


def lilt(time, meter):
    """A note's lean by where it falls: the bar's first beat a little louder, off-beats softer."""
    if time % meter == 0:
        return 8
    return 0 if time.denominator == 1 else -6


def swung(time, swing):
    """The time with each beat's second eighth moved from half-way to `swing` of the beat."""
    whole = time.numerator // time.denominator
    part = time - whole
    if part <= Fraction(1, 2):
        return whole + part * 2 * swing
    return whole + swing + (part - Fraction(1, 2)) * 2 * (1 - swing)


def _ticks(beats):
    return int(round(beats * DIVISION))


def _varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def _track(timed):
    """A track chunk from (tick, order, bytes) events; ties keep note-offs before note-ons."""
    body = bytearray()
    now = 0
    for tick, _, data in sorted(timed, key=lambda e: (e[0], e[1])):
        body += _varlen(tick - now) + data
        now = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def midi(tune, passes=1):
    notes, end = events(tune, passes)
    tempo = 60_000_000 // tune.tempo
    head = [(0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
            (0, 0, bytes([0xFF, 0x58, 0x04, tune.meter, 2, 24, 8])),
            (end, 0, b"\xff\x01\x00")]  # marks the loop's end, so the render keeps the last rest
    tracks = [_track(head)]
    for part in tune.parts.values():
        ch = part.channel
        timed = [(0, 0, b"\xff\x03" + _varlen(len(part.name)) + part.name.encode())]
        if not part.drums:
            timed.append((0, 1, bytes([0xC0 | ch, part.program])))
        controls = ((7, part.volume), (10, part.pan), (91, part.reverb), (93, part.chorus))
        for i, (cc, value) in enumerate(controls):
            timed.append((0, 2 + i, bytes([0xB0 | ch, cc, value])))
        for tick, channel, pitch, vel, held in notes:
            if channel == ch:
                timed.append((tick, 20, bytes([0x90 | ch, pitch, vel])))
                timed.append((tick + held, 10, bytes([0x80 | ch, pitch, 0])))
        tracks.append(_track(timed))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), DIVISION)
    return header + b"".join(tracks), end


def seconds(tune, ticks):
    return Fraction(ticks, DIVISION) * 60 / tune.tempo


def read_tune(name):
    with open(os.path.join(TUNES, name + ".tune"), encoding="utf-8") as f:
        return parse(f.read())


def tune_names():
    return sorted(f[:-5] for f in os.listdir(TUNES) if f.endswith(".tune"))


def render(name):
    """A track is the tune played three times over; the middle pass, cut where it meets the third,
    loops seamlessly: it opens with the tails of the notes that ended the pass before it. A tune
    played once is rendered once, with the ring of its last notes (the synthesiser plays on for
    a while after the file's end)."""
    tune = read_tune(name)
    if not tune.out:
        raise TuneError(f"{name}: no 'out' line")
    data, ticks = midi(tune)
    with open(os.path.join(TUNES, name + ".mid"), "wb") as f:
        f.write(data)
    loop = int(round(seconds(tune, ticks) * RATE))
    played, _ = midi(tune, passes=1 if tune.once else 3)
    with tempfile.TemporaryDirectory() as tmp:
        mid, raw, cut = (os.path.join(tmp, n) for n in ("played.mid", "played.wav", "cut.wav"))
        with open(mid, "wb") as f:
            f.write(played)
        subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.3", "-r", str(RATE), "-F", raw, SOUNDFONT, mid],
                       check=True, stdout=subprocess.DEVNULL)
        samples = read_wav(raw)
        if max(samples) >= 32767 or min(samples) <= -32768:
            raise TuneError(f"{name}: the synthesiser clipped; lower its gain")
        frames = one_shot(samples) if tune.once else seamless_loop(samples, loop)
        write_wav(cut, frames)
        target = os.path.join(ASSETS, tune.out)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subprocess.run(["oggenc", "-Q", "-q", str(tune.quality), "--ignorelength", "-o", target, cut],
                       check=True)
    print(f"{target}: {len(frames) // 2 / RATE:.1f} s, {os.path.getsize(target)} bytes")


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            raise TuneError(f"{path}: expected 16-bit stereo")
        samples = array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        data = array("h", samples)
        if sys.byteorder == "big":
            data.byteswap()
        w.writeframes(data.tobytes())


def seamless_loop(samples, loop):
    """Frames [loop, 2 loop) of the three-pass render, the end nudged to where the third pass
    matches the middle one's opening best (the synthesiser starts notes on its own block edges),
    its last frames faded into those that led into the middle pass, so the jump back to the start
    continues the wave; then brought to the music's level."""
    start = loop
    window = 2048
    best, best_end = None, 2 * loop
    for shift in range(-256, 257):
        end = 2 * loop + shift
        diff = 0
        for i in range(0, window * 2, 2):
            diff += abs(samples[2 * end + i] - samples[2 * start + i])
        if best is None or diff < best:
            best, best_end = diff, end
    frames = samples[2 * start:2 * best_end]
    fade = 4096
    tail = len(frames) - 2 * fade
    lead_in = 2 * (start - fade)
    for i in range(2 * fade):
        t = (i // 2 + 1) / fade
        frames[tail + i] = int(round(frames[tail + i] * (1 - t) + samples[lead_in + i] * t))
    return music_level(frames)


def one_shot(samples):
    """The frames from the first audible one to where the sound has died away (under 1/100 of its
    peak, 40 dB down: the reverberation's last whisper is cut), the last 50 ms faded to silence,
    brought to full level."""
    peak = max(max(samples), -min(samples))
    audible = [i for i, s in enumerate(samples) if abs(s) * 100 > peak]
    if not audible:
        raise TuneError("the tune renders silence")
    frames = samples[audible[0] // 2 * 2:audible[-1] // 2 * 2 + 2]
    fade = min(len(frames) // 2, RATE // 20)
    tail = len(frames) - 2 * fade
    for i in range(2 * fade):
        frames[tail + i] = int(round(frames[tail + i] * (fade - 1 - i // 2) / fade))
    return full_level(frames)


def full_level(frames, gain=None):
    """The frames brought to a peak of 85 % of full scale (or by `gain`, when that is less)."""
    peak = max(max(frames), -min(frames)) or 1
    gain = min(0.85 * 32767 / peak, gain if gain is not None else float("inf"))
    return array("h", (int(round(s * gain)) for s in frames))


def typical_second(frames):
    """The median of the level of each whole second of the frames, in decibels of full scale."""
    levels = []
    for start in range(0, len(frames) - 2 * RATE + 1, 2 * RATE):
        power = sum(s * s for s in frames[start:start + 2 * RATE]) / (2 * RATE)
        levels.append(10 * math.log10(max(power, 1e-3) / 32768 ** 2))
    levels.sort()
    return levels[len(levels) // 2] if levels else -200.0


def music_level(frames):
    """A track brought to a typical second of MUSIC_LEVEL, every track alike, so that the effects
    played over it stand out by what they are; never above 85 % of full scale at its peak."""
    return full_level(frames, 10 ** ((MUSIC_LEVEL - typical_second(frames)) / 20))


def check():
    """Each tune composes to its checked-in MIDI file: the .ogg beside it was rendered from these notes."""
    failed = 0
    for name in tune_names():
        data, ticks = midi(read_tune(name))
        path = os.path.join(TUNES, name + ".mid")
        kept = open(path, "rb").read() if os.path.exists(path) else b""
        if data != kept:
            print(f"{name}: the notes no longer give {path}; run compose.py render {name}")
            failed += 1
        else:
            print(f"{name}: {float(seconds(read_tune(name), ticks)):.1f} s a loop")
    return failed


def main(args):
    try:
        if args[:1] == ["midi"] and len(args) == 3:
            with open(args[1], encoding="utf-8") as f:
                data, _ = midi(parse(f.read()))
            with open(args[2], "wb") as f:
                f.write(data)
            return 0
        if args == ["check"]:
            return 1 if check() else 0
        if args[:1] == ["render"]:
            for tool in ("fluidsynth", "oggenc"):
                if not shutil.which(tool):
                    raise TuneError(f"{tool} is missing:"
                                    " apt-get install fluidsynth fluid-soundfont-gm vorbis-tools")
            for name in args[1:] or tune_names():
                render(name)
            return 0
    except (TuneError, OSError, subprocess.CalledProcessError) as error:
        print(f"compose: {error}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
