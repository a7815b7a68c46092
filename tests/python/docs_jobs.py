#!/usr/bin/env python3
"""Runs the Python blocks of docs/python.md as a reader would: in order, in one namespace, in a
scratch folder holding cache.bin (a copy of the file given), old.bin (the same) and new.bin (before
each block, a copy of cache.bin as the blocks before it left it). Fails when a block raises or
when the jobs leave cache.bin as it was; prints which zelmora ran them and how many blocks.

Usage: docs_jobs.py DOCS.md CACHE.BIN
"""
import os
import re
import shutil
import sys
import tempfile


def blocks(markdown):
    """The code of every ```python block, in order."""
    return re.findall(r"^```python\n(.*?)^```$", markdown, re.M | re.S)


def run(docs, cache):
    """Runs the blocks of the document docs on a copy of cache; returns how many ran."""
    with open(docs, encoding="utf-8") as f:
        code = blocks(f.read())
    if not code:
        raise AssertionError(f"{docs}: no python blocks")
    with tempfile.TemporaryDirectory(prefix="zelmora-docs-") as folder:
        for name in ("cache.bin", "old.bin"):
            shutil.copy(cache, os.path.join(folder, name))
        here = os.getcwd()
        os.chdir(folder)
        try:
            namespace = {"__name__": "__main__"}
            for number, block in enumerate(code, 1):
                shutil.copy("cache.bin", "new.bin")
                exec(compile(block, f"{docs}, python block {number}", "exec"), namespace)
            with open("cache.bin", "rb") as now, open("old.bin", "rb") as before:
                if now.read() == before.read():
                    raise AssertionError(f"{docs}: the jobs left cache.bin as it was")
        finally:
            os.chdir(here)
    return len(code)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.rsplit("\n\n", 1)[-1].strip())
    count = run(sys.argv[1], sys.argv[2])
    print(f"docs_jobs: {count} blocks of {sys.argv[1]} ran with {sys.modules['zelmora'].__file__}")
