#!/usr/bin/env python3
"""Converts X window dumps (xwd, TrueColor, 24 or 32 bits per pixel) to PNG files.

Usage: xwd2png.py INPUT.xwd [OUTPUT.png]   (the output defaults to the input with .png)
Only the standard library: the machine has no ImageMagick.
"""
import struct
import sys
import zlib


def read_xwd(data):
    if len(data) < 100:
        raise ValueError("too short for an xwd header")
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2:
        raise ValueError("not a version 7 ZPixmap dump")
    if visual_class not in (4, 5) or bits_per_pixel not in (24, 32):
        raise ValueError("only TrueColor dumps of 24 or 32 bits per pixel are read")
    start = header_size + ncolors * 12
    if start + bytes_per_line * height > len(data):
        raise ValueError("the image data is cut short")

    def shift_of(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift_of(mask) for mask in (red_mask, green_mask, blue_mask)]
    masks = (red_mask, green_mask, blue_mask)
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    # The usual dump of a 24-bit screen: each pixel's bytes in memory are blue, green, red, pad.
    fast = step == 4 and order == "little" and masks == (0xFF0000, 0xFF00, 0xFF)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        if fast:
            row[0::3] = line[2::4]
            row[1::3] = line[1::4]
            row[2::3] = line[0::4]
            rows.append(bytes(row))
            continue
        for x in range(width):
            pixel = int.from_bytes(line[x * step:x * step + step], order)
            for c in range(3):
                value = (pixel & masks[c]) >> shifts[c]
                maximum = masks[c] >> shifts[c]
                row[x * 3 + c] = value * 255 // maximum if maximum else 0
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        file.write(chunk(b"IEND", b""))


def main(arguments):
    if len(arguments) not in (1, 2):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source = arguments[0]
    target = arguments[1] if len(arguments) == 2 else (source[:-4] if source.endswith(".xwd") else source) + ".png"
    with open(source, "rb") as file:
        data = file.read()
    try:
        width, height, rows = read_xwd(data)
    except ValueError as error:
        print("%s: %s" % (source, error), file=sys.stderr)
        return 1
    write_png(target, width, height, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
