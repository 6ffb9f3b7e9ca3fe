#!/usr/bin/env python3
"""Writes the loose files of small pictures for the content tool's command-line tests:
one sound picture and one per broken rule, each in its own folder below the given one
(color.png, zone.png, grey.png, mark.json). Usage: lint_fixtures.py DIR"""
import json
import os
import struct
import sys
import zlib


def png(pixels):
    """RGB rows of (r, g, b) tuples as an unfiltered PNG."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def zone(uid):
    v = 3000 * uid + 1500 if uid else 0
    return (v & 0xFF, (v >> 8) & 0xFF, v >> 16)


def picture():
    """12 x 8: zone 1 left, zone 2 right, outline around and between."""
    ids = [[(1 if x < 5 else 2) if 0 < x < 11 and 0 < y < 7 and x != 5 else 0 for x in range(12)] for y in range(8)]
    mark = {"zones": [{"centerX": 2, "centerY": 3, "diameter": 4, "sketchId": 1, "uid": 1},
                      {"centerX": 8, "centerY": 3, "diameter": 4, "sketchId": 2, "uid": 2}],
            "sketches": [{"r": 230, "g": 80, "b": 60, "id": 1, "zones": [1]},
                         {"r": 60, "g": 120, "b": 230, "id": 2, "zones": [2]}]}
    return ids, mark, (12, 8)


def write(folder, ids, mark, grey_size):
    os.makedirs(folder, exist_ok=True)
    files = {"zone.png": png([[zone(i) for i in row] for row in ids]),
             "grey.png": png([[(0, 0, 0) if i == 0 else (255, 255, 255) for i in row] for row in ids]
                             if grey_size == (len(ids[0]), len(ids)) else
                             [[(255, 255, 255)] * grey_size[0] for _ in range(grey_size[1])]),
             "color.png": png([[(0, 0, 0) if i == 0 else (200, 120, 80) for i in row] for row in ids]),
             "mark.json": json.dumps(mark).encode()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main(out):
    ids, mark, size = picture()
    write(os.path.join(out, "sound"), ids, mark, size)

    ids, mark, size = picture()
    ids[6][1:5] = [3] * 4
    write(os.path.join(out, "unknown_zone"), ids, mark, size)

    ids, mark, size = picture()
    ids[3][1:5] = [0] * 4
    write(os.path.join(out, "split_zone"), ids, mark, size)

    ids, mark, size = picture()
    ids[0][0] = 3
    mark["zones"].append({"centerX": 0, "centerY": 0, "diameter": 1, "sketchId": 1, "uid": 3})
    mark["sketches"][0]["zones"].append(3)
    write(os.path.join(out, "one_pixel_zone"), ids, mark, size)

    ids, mark, size = picture()
    mark["zones"][1]["centerX"] = 12
    write(os.path.join(out, "centre_outside"), ids, mark, size)

    ids, mark, size = picture()
    write(os.path.join(out, "mismatched_sizes"), ids, mark, (12, 9))


if __name__ == "__main__":
    main(sys.argv[1])
