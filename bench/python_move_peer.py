#!/usr/bin/env python3
"""The struct script a modder writes to move every object whose name contains a word by +10 on
Y: the file read whole, the records walked as docs/format.md describes them, each matching
object's Y changed in place and the file written back over itself.

Usage: python_move_peer.py CACHE.BIN WORD
"""
import struct
import sys


def main(path, word):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    end = len(data)
    word = word.lower()

    def int32(offset):
        if offset + 4 <= end:
            return struct.unpack_from("<i", data, offset)[0]
        return struct.unpack("<i", (bytes(data[offset:]) + b"\0\0\0\0")[:4])[0]

    parts = []  # (size, value offset)
    pos = 12
    while True:
        size, name_length = int32(pos), int32(pos + 4)
        parts.append((size, pos + 8 + name_length))
        if pos + 8 + name_length >= end:
            break
        pos += size

    for k in range(len(parts) - 1):
        stop = parts[k + 1][0]
        q = parts[k][1] + 78
        while int32(q) != stop:
            size, name_length = int32(q), int32(q + 4)
            name = data[q + 8:q + 8 + name_length].decode("cp1251", "replace")
            if word in name.lower():
                y = q + 8 + name_length + 4
                struct.pack_into("<f", data, y, struct.unpack_from("<f", data, y)[0] + 10)
            q += size

    with open(path, "r+b") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
