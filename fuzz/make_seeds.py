#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small, valid example in the target's input layout (see the
comment at the top of each fuzz_*.cpp): real frame streams of every register
set, self-diagnosis replies, settings files. Run it again after changing a
layout; the fuzzers grow their own corpora from these elsewhere.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def bitmap(regs):
    bits = [0] * 9
    for r in regs:
        bits[r // 8] |= 1 << (r % 8)
    return bits


def frame(data):
    return [0xFF, len(data)] + list(data)


# ---- fuzz_stream: [module] [options] [9 bytes requested] [length] [drop] [read size] bytes
MODULES = {"ENGINE": 0, "TRANS": 1, "HICAS": 2, "AC": 3, "ENGINE2": 4, "AIRBAG": 5}
SETS = {
    "ENGINE": list(range(0x00, 0x0E)) + [0x0F, 0x11, 0x12, 0x13, 0x16],
    "TRANS": list(range(0x00, 0x12)),
    "HICAS": list(range(0x01, 0x07)),
    "AC": list(range(0x20, 0x30)) + [0x40, 0x41, 0x42],
    "ENGINE2": [r for r in range(0x25, 0x3A) if r not in (0x2B, 0x2C, 0x2D)],
}


def width(module, reg):
    if module == "AC" and reg not in (0x41, 0x43, 0x47):
        return 2
    return 1


rng = random.Random(6)
for module, regs in SETS.items():
    n = sum(width(module, r) for r in regs)
    stream = []
    for i in range(4):
        if i % 2:
            stream += [0xA5, 0x60, 0x10]  # answers between frames
        data = [rng.randrange(0, 0xFF) for _ in range(n)]
        if i == 2:
            data[0] = 0xFF  # FF as data
        stream += frame(data)
    head = [MODULES[module], 0x00] + bitmap(regs) + [0, 0, 3]
    write("fuzz_stream", module.lower() + "_stream", head + stream)
    # recording on, F and MPH, read one byte at a time
    write("fuzz_stream", module.lower() + "_recorded", [MODULES[module], 0x33] + bitmap(regs) + [0, 0, 0] + stream)

# length byte given raw, a frame of length 0, a second FF, a link drop after one frame
write("fuzz_stream", "engine_len0", [0, 0x40] + bitmap([0x08]) + [0, 0, 8] + [0xFF, 0x00, 0x12, 0xFF, 0xFF, 0x01, 0x34])
write("fuzz_stream", "engine_drop", [0, 0x10] + bitmap([0x08, 0x0C]) + [0, 1, 8] + frame([0x82, 0x96]) * 3)
write("fuzz_stream", "engine_pair_cut", [0, 0x40] + bitmap([0x00, 0x01, 0x08]) + [1, 0, 8] + frame([0x20]) * 2)
write("fuzz_stream", "hicas_lookahead", [2, 0x00] + bitmap([0x02, 0x03]) + [0, 0, 8] + frame([0x10, 0x20]))
write("fuzz_stream", "playback_engine", [0, 0x80] + bitmap([0x00, 0x01, 0x08]) + [0, 0, 0] + list(b"004064"))
write("fuzz_stream", "playback_odd", [3, 0x88] + bitmap([0x20, 0x41]) + [0, 0, 0] + list(b"012C0"))
write("fuzz_stream", "flush", [0, 0x00] + bitmap([0x08]) + [0, 0, 0xFF] + [0x55] * 1000 + frame([0x82]))

# ---- fuzz_codes: [request] [module] [check] [options] bytes
CODE = {0x51: 0, 0xD0: 1, 0xD1: 2, 0xC1: 3}
write("fuzz_codes", "stored_engine", [CODE[0xD1], 0, 0, 0] + [0x2E] + frame([0x21, 0x05, 0x34, 0x01]))
write("fuzz_codes", "stored_engine_4digit", [CODE[0xD1], 0, 1, 0] + [0x2E] + frame([0x21, 0x05]))
write("fuzz_codes", "stored_trans", [CODE[0xD1], 2, 0, 0] + [0x2E] + frame([0x01, 0x12, 0x03]))
write("fuzz_codes", "stored_airbag", [CODE[0xD1], 5, 0, 0] + [0x2E] + frame([0x05, 0xA0]))
write("fuzz_codes", "current_engine", [CODE[0x51], 0, 0, 0] + [0xAE] + frame([0x21]))
write("fuzz_codes", "clear_engine", [CODE[0xC1], 0, 0, 0] + [0x3E] + frame([0x55, 0x00]))
write("fuzz_codes", "ident", [CODE[0xD0], 0, 0, 0] + [0x2F] + frame(list(range(0x30, 0x46))))
write("fuzz_codes", "length0", [CODE[0xD1], 0, 0, 0] + [0xFF, 0x00, 0x55, 0xFF, 0x01, 0x21])
write("fuzz_codes", "lengthFF", [CODE[0xD1], 0, 0, 0] + [0xFF, 0xFF] + [0x21] * 255)
write("fuzz_codes", "link_down", [CODE[0xD1], 0, 0, 1] + frame([0x21, 0x05]))
write("fuzz_codes", "throwing", [CODE[0xD0], 0, 2, 2] + frame([0x21, 0x05]))

# ---- fuzz_settings: [mode] ...
for name, text in [("int", b"12"), ("negative", b"-1"), ("fraction", b"12.5"), ("true", b"True"),
                   ("false", b"false"), ("spaces", b"  7  "), ("big", b"99999999999"), ("exp", b"1e3"),
                   ("nan", b"nan"), ("inf", b"-inf")]:
    write("fuzz_settings", "reader_" + name, [0] + list(text))
# mode 1: [options] [first key] then values, one a line, from "Temp" on
values = [b"F", b"MPH", b"10000", b"0", b"1", b"True", b"True", b"False", b"", b"", b"", b"", b"", b"", b"",
          b"", b"True", b"7143350", b"False", b"MASK PEN", b"12648447", b"16777215", b"16711680", b"16761087",
          b"0", b"4", b"3", b"2", b"0", b"False", b"-2147483633", b"-2147483630", b"FFFFEF", b"FFFFEA",
          b"FFFFE4", b"FFFFDF", b"FFFFDC"]
write("fuzz_settings", "load_defaults", [1, 0, 0, 0] + list(b"\n".join(values)))
write("fuzz_settings", "load_repairs", [1, 1, 2, 0] + list(b"C\nKPH\n500\n-5\n2\nno\n0\n"))
write("fuzz_settings", "load_bad_init", [1, 0, 1, 32] + list(b"FFFFE\nFFFFEA\nFFFFEG\n"))
write("fuzz_settings", "file_program", [2, 1] + list(
    b"[Settings]\nTemp=C\nSpeed=KPH\nTimeOut=5000\nRefreshDelay=10\nComPort=2\nDisplay%20Warning=False\n"
    b"EngineInit=FFFFEF\n\n[Ports]\nCOM1=/dev/ttyUSB0\n"))
write("fuzz_settings", "file_odd", [2, 2] + list(
    b"[settings]\ntimeout=\"12,5\"\nRefreshDelay=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nTemp=a, b\n"))

# ---- fuzz_ini: [mode] ...
write("fuzz_ini", "file_program", [0] + list(
    b"[Delay%20Settings]\nDelay1=10\n\n[Settings]\nDisplay%20Warning=False\nGauge%20Draw%20Mode=MASK PEN\n"
    b"Database%20File%20Path=\"C:\\\\codes, A\\\\x.mdb\"\nDTC=\\x1\\x31\n"))
write("fuzz_ini", "file_hand_edited", [0] + list(
    b"\xef\xbb\xbf; comment\r\n [ settings ] \r\nk = \"a;b\" c ; note\r\nl=a, \"b\"\r\nm=@Invalid()\r\n"
    b"n=@Rect(1 2 3 4)\r\no=x\\\r\ny\r\n[%General]\r\n%U00e9=@@z\r\n[General]\r\ntop=\\101\\x42\r\n"))
write("fuzz_ini", "file_bytes_and_twins", [0] + list(
    b"[SETTINGS]\nOther=1\n[Settings]\nTemp=C\nKeep=@ByteArray(\\xff\\x80" b"ab)\nNul=@ByteArray(\\0\\x1\\x2)\n"
    b"[settings]\ntemp=F\n"))
write("fuzz_ini", "value_plain", [1, 8, 4] + list(b"SettingsTempC"))
write("fuzz_ini", "value_odd", [1, 14, 9] + list(
    "Delay Settings/a=b;c \"d\" \\e ✓\x00\x011f".encode("utf-8")))
