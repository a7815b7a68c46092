"""Read and save cache.bin files from Python, as zelmora-cli reads and saves them.

The values come as numpy float32 arrays holding the file's bits exactly (NaN payloads, -0 and
subnormals included), and a save writes only the slots whose bits changed, all or nothing,
after the same record checks as zelmora-cli apply.

    import zelmora
    with zelmora.open("cache.bin") as f:
        t = f.objects()
        t.values[t.match("*tree*"), 1] += 10
        f.parts[0].values[2] = 1.5
        f.save(t, undo="undo.json")     # the table's rows and the parts' values

Every failure raises a subclass of zelmora.Error whose message is the one zelmora-cli prints.
See /usr/share/doc/python3-zelmora or docs/python.md for the common jobs.
"""

from zelmora._zelmora import (
    BatchRejected,
    Conflict,
    Error,
    File,
    FileError,
    FileModelError,
    NameList,
    ObjectTable,
    Part,
    UnreadPart,
    diff,
    open,
)

__all__ = [
    "open",
    "diff",
    "File",
    "Part",
    "ObjectTable",
    "NameList",
    "UnreadPart",
    "Error",
    "FileModelError",
    "FileError",
    "BatchRejected",
    "Conflict",
]

for _name in __all__:
    globals()[_name].__module__ = __name__
del _name
