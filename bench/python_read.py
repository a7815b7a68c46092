#!/usr/bin/env python3
"""Reads every object of a file into the module's table and prints, on one line, the seconds
that took, the table's array bytes (values, part, index) and the growth of the process's peak
resident memory while it read.

Usage: python_read.py CACHE.BIN
"""
import resource
import sys
import time

import zelmora


def peak_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


f = zelmora.open(sys.argv[1])
before = peak_bytes()
start = time.perf_counter()
t = f.objects()
seconds = time.perf_counter() - start
arrays = t.values.nbytes + t.part.nbytes + t.index.nbytes
print(f"{seconds:.4f} {arrays} {peak_bytes() - before} {len(t)}")
