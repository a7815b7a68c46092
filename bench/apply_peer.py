#!/usr/bin/env python3
"""The plain script a modder would write to apply an edited objects CSV to a cache.bin: the
records walked as docs/format.md describes them, the CSV read with the csv module, and each
row's X written in place.

Usage: apply_peer.py CACHE.BIN EDITS.CSV
"""
import csv
import struct
import sys


def main(path, edits_path):
    with open(path, "rb") as f:
        data = f.read()
    end = len(data)

    def int32(offset):
        if offset + 4 <= end:
            return struct.unpack_from("<i", data, offset)[0]
        return struct.unpack("<i", (data[offset:] + b"\0\0\0\0")[:4])[0]

    parts = []  # (size, value offset)
    pos = 12
    while True:
        size, name_length = int32(pos), int32(pos + 4)
        parts.append((size, pos + 8 + name_length))
        if pos + 8 + name_length >= end:
            break
        pos += size

    x_offsets = []  # per part, the X offset of each object
    for k in range(len(parts) - 1):
        stop = parts[k + 1][0]
        q = parts[k][1] + 78
        offsets = []
        while int32(q) != stop:
            offsets.append(q + 8 + int32(q + 4))
            q += int32(q)
        x_offsets.append(offsets)

    with open(edits_path, newline="", encoding="utf-8") as edits, open(path, "r+b") as f:
        reader = csv.reader(edits)
        header = next(reader)
        part, obj, x = header.index("part"), header.index("object"), header.index("x")
        for row in reader:
            f.seek(x_offsets[int(row[part])][int(row[obj])])
            f.write(struct.pack("<f", float(row[x])))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
