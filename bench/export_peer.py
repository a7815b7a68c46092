#!/usr/bin/env python3
"""The plain script a modder would write to export every object's values of a cache.bin to CSV:
the file read whole, the records walked as docs/format.md describes them, one csv row per object.

Usage: export_peer.py CACHE.BIN OUT.CSV
"""
import csv
import struct
import sys

OBJECT_COLUMNS = ["x", "y", "z", "rot0", "rot1", "rot2", "rot3", "size0", "size1", "size2",
                  "separator", "size2_0", "size2_1", "size2_2"]


def main(path, out_path):
    with open(path, "rb") as f:
        data = f.read()
    end = len(data)

    def int32(offset):
        if offset + 4 <= end:
            return struct.unpack_from("<i", data, offset)[0]
        return struct.unpack("<i", (data[offset:] + b"\0\0\0\0")[:4])[0]

    parts = []  # (offset, size, name, value offset)
    pos = 12
    while True:
        size, name_length = int32(pos), int32(pos + 4)
        parts.append((pos, size, data[pos + 8:pos + 8 + name_length], pos + 8 + name_length))
        if pos + 8 + name_length >= end:
            break
        pos += size

    with open(out_path, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out)
        writer.writerow(["part", "object", "name"] + OBJECT_COLUMNS)
        for k in range(len(parts) - 1):
            stop = parts[k + 1][1]
            q = parts[k][3] + 78
            j = 0
            while int32(q) != stop:
                size, name_length = int32(q), int32(q + 4)
                name = data[q + 8:q + 8 + name_length].decode("cp1251", "replace")
                values = struct.unpack_from("<14f", data, q + 8 + name_length)
                writer.writerow([k, j, name] + [repr(v) for v in values])
                q += size
                j += 1


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
