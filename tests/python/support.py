"""What the module's tests share: zelmora-cli, and the files write_test_files makes."""

import atexit
import json
import os
import shutil
import struct
import subprocess
import tempfile

CLI = os.environ["ZELMORA_CLI"]

_folder = tempfile.mkdtemp(prefix="zelmora-python-tests-")
atexit.register(shutil.rmtree, _folder, True)
subprocess.run([os.environ["ZELMORA_TEST_FILES"], os.path.join(_folder, "files")], check=True)


def test_file(name):
    """The path of one of the generated files."""
    return os.path.join(_folder, "files", name)


def damaged_files():
    """(what, path) of every file of the damaged-file suite."""
    with open(test_file("damaged/index.txt"), encoding="utf-8") as index:
        for line in index:
            number, what = line.rstrip("\n").split("\t", 1)
            yield what, test_file(f"damaged/{number}.bin")


def copy_of(name):
    """A fresh copy of a generated file in a folder of its own, to be written."""
    folder = tempfile.mkdtemp(dir=_folder)
    return shutil.copy(test_file(name), os.path.join(folder, "cache.bin"))


def cli(*words, check=True):
    """zelmora-cli run with words: (exit status, stdout, stderr) as text."""
    done = subprocess.run([CLI, *words], capture_output=True, text=True, encoding="utf-8")
    if check and done.returncode != 0:
        raise AssertionError(f"zelmora-cli {' '.join(words)}: {done.returncode} {done.stderr}")
    return done.returncode, done.stdout, done.stderr


def cli_json(*words):
    """The JSON document zelmora-cli --json writes, whatever its exit status."""
    return json.loads(cli(*words, "--json", check=False)[1])


def bits(values):
    """The 8-digit hex bits of each float32 of a numpy array, as the CLI's JSON writes them."""
    return [f"{word:08x}" for word in struct.unpack(f"<{values.size}I", values.tobytes())]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
