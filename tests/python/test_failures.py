"""Failures: the module's exceptions, one class per kind under zelmora.Error, each with the
message zelmora-cli prints for the same failure."""

import os
import tempfile
import unittest

import support
import zelmora


class Exceptions(unittest.TestCase):
    def test_every_kind_is_an_error_of_the_module(self):
        for kind in (zelmora.FileModelError, zelmora.FileError, zelmora.BatchRejected,
                     zelmora.Conflict):
            self.assertTrue(issubclass(kind, zelmora.Error), kind)
            self.assertEqual(kind.__module__, "zelmora")

    def test_a_file_that_does_not_open_says_what_the_command_line_says(self):
        missing = os.path.join(tempfile.gettempdir(), "no-such-folder", "cache.bin")
        status, _, err = support.cli("parts", missing, check=False)
        self.assertEqual(status, 1)
        with self.assertRaises(zelmora.FileModelError) as raised:
            zelmora.open(missing)
        self.assertEqual(err, f"zelmora-cli: {raised.exception}\n")
        self.assertEqual(raised.exception.kind, "cannot-open")
        self.assertIsNone(raised.exception.where)
        self.assertTrue(raised.exception.reason)

    def test_paths_come_as_str_bytes_or_path_like(self):
        import pathlib

        path = support.test_file("plain.bin")
        for given in (path, os.fsencode(path), pathlib.Path(path)):
            with zelmora.open(given) as f:
                self.assertEqual(len(f.parts), 3)
        with self.assertRaises(TypeError):
            zelmora.open(3)

    def test_an_undo_file_that_cannot_be_made_is_a_file_error_and_nothing_is_written(self):
        path = support.copy_of("plain.bin")
        before = support.read_bytes(path)
        with zelmora.open(path) as f:
            table = f.objects()
            table.x += 1
            with self.assertRaises(zelmora.FileError) as raised:
                f.save(table, undo=os.path.join(os.path.dirname(path), "none", "undo.json"))
        self.assertEqual(raised.exception.kind, "cannot-open")
        self.assertIn("undo.json", str(raised.exception))
        self.assertEqual(support.read_bytes(path), before)


class Documentation(unittest.TestCase):
    def test_help_names_every_public_name_with_its_docstring(self):
        import pydoc

        text = pydoc.render_doc(zelmora, renderer=pydoc.plaintext)
        for name in zelmora.__all__:
            self.assertIn(name, text)
            self.assertTrue(getattr(zelmora, name).__doc__, name)
        self.assertIn("save(", text)
        self.assertIn("match(", text)

    def test_the_stubs_are_installed_beside_the_module(self):
        folder = os.path.dirname(zelmora.__file__)
        for name in ("__init__.pyi", "py.typed"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), name)


if __name__ == "__main__":
    unittest.main()
