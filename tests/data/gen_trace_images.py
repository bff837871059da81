#!/usr/bin/python3
# Writes the trace-picture test images and the grey indices numpy computes
# for them (run with Debian's /usr/bin/python3 and python3-numpy):
#   trace_blocks.bmp   200 x 100, 8-bit run-length coded: 20-pixel blocks
#                      of flat colours
#   trace_noise24.bmp  37 x 11, 24-bit: every pixel its own colour
#   trace_noise8.bmp   37 x 11, 8-bit: the same kind of picture through a
#                      palette of 256 colours
#   trace_noise_grey.txt  the grey step of each pixel of the two noise
#                      pictures, ((r + g + b) // 3) * 63 // 255, row by row
#                      from the bottom row, the 24-bit picture first
#   picture_frame.bmp  640 x 480, 8-bit run-length coded: the picture
#                      frame's bitmap, bands of colour
import struct
import sys

import numpy as np


def bmp(path, pixels=None, index=None, palette=None):
    """pixels: h x w x 3 (r, g, b) for 24 bits; index with palette
    (256 x 3) for 8 bits.  Rows are written bottom-up: row 0 of the arrays
    is the bottom row."""
    if pixels is not None:
        h, w, _ = pixels.shape
        bits, stride = 24, (w * 3 + 3) // 4 * 4
        colours = b""
    else:
        h, w = index.shape
        bits, stride = 8, (w + 3) // 4 * 4
        colours = b"".join(struct.pack("<4B", int(b), int(g), int(r), 0) for r, g, b in palette)
    data = bytearray()
    for y in range(h):
        if bits == 24:
            row = pixels[y][:, ::-1].astype(np.uint8).tobytes()
        else:
            row = index[y].astype(np.uint8).tobytes()
        data += row + b"\0" * (stride - len(row))
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835,
                       256 if bits == 8 else 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + colours + bytes(data))


def rle8(path, index, palette):
    """index h x w (row 0 the bottom row), coded in runs of at most 255."""
    h, w = index.shape
    data = bytearray()
    for y in range(h):
        x = 0
        while x < w:
            v = int(index[y][x])
            n = 1
            while x + n < w and n < 255 and int(index[y][x + n]) == v:
                n += 1
            data += bytes([n, v])
            x += n
        data += b"\0\0"
    data += b"\0\1"
    colours = b"".join(struct.pack("<4B", int(b), int(g), int(r), 0) for r, g, b in palette)
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(data), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + colours + bytes(data))


def grey(rgb):
    s = rgb.astype(np.int64).sum(axis=-1)
    return (s // 3) * 63 // 255


def main(folder):
    # Block (i, j) takes palette entry 10 j + i.
    y, x = np.mgrid[0:100, 0:200]
    palette = [((i * 25 + 5) % 256, (j * 50 + 5) % 256, ((i + j) * 29) % 256)
               for j in range(25) for i in range(10)] + [(0, 0, 0)] * 6
    rle8(folder + "/trace_blocks.bmp", (y // 20) * 10 + x // 20, palette)
    y, x = np.mgrid[0:11, 0:37]
    noise = np.stack([(x * 7 + y * 13) % 256, (x * 31 + y * 5 + 9) % 256, (x * x + y * 17) % 256],
                     axis=-1)
    bmp(folder + "/trace_noise24.bmp", pixels=noise)
    rng = np.random.default_rng(84)
    palette = rng.integers(0, 256, size=(256, 3))
    index = (x * 11 + y * 23) % 256
    bmp(folder + "/trace_noise8.bmp", index=index, palette=palette)
    with open(folder + "/trace_noise_grey.txt", "w") as f:
        for g in (grey(noise), grey(palette[index])):
            for row in g:
                f.write(" ".join(str(int(v)) for v in row) + "\n")
    # Eight bands across and six up, each band pair its own colour.
    y, x = np.mgrid[0:480, 0:640]
    palette = [(i * 32 + 16, j * 40 + 20, 255 - i * 32) for j in range(6) for i in range(8)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    rle8(folder + "/picture_frame.bmp", (y // 80) * 8 + x // 80, palette)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
