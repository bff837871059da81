#!/usr/bin/env python3
"""Turns a hand-checked hex fixture of the drawing tests into bytes.

Each line is "offset: bytes ; field": a hex offset, the bytes in hex (a
run may be written HH*N for N copies), then the field it holds.  Lines
that are empty or start with '#' are skipped.  Every offset must be where
the bytes before it end, so a miscounted line is an error, not a shift.
Usage: dwg_hex.py fixture.hex out.bin
"""
import sys


def parse(text):
    out = bytearray()
    for number, line in enumerate(text.splitlines(), 1):
        body = line.split(";", 1)[0].strip()
        if not body or body.startswith("#"):
            continue
        offset, _, data = body.partition(":")
        if int(offset, 16) != len(out):
            raise SystemExit("line %d: offset %s, expected 0x%X" % (number, offset, len(out)))
        for item in data.split():
            value, _, count = item.partition("*")
            out += bytes([int(value, 16)]) * (int(count) if count else 1)
    return bytes(out)


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        data = parse(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(data)
