"""Reading: what the module reads is what zelmora-cli dump reads, on every damaged file; the
values' bits come through unchanged; names and the name rule."""

import collections.abc
import unittest

import numpy as np

import support
import zelmora


class DamagedFiles(unittest.TestCase):
    def test_every_file_reads_as_the_command_line_reads_it(self):
        for what, path in support.damaged_files():
            with self.subTest(what):
                self.compare_with_dump(path, support.cli_json("dump", path))

    def compare_with_dump(self, path, dump):
        if "error" in dump:
            with self.assertRaises(zelmora.FileModelError) as raised:
                zelmora.open(path)
            self.assertEqual(raised.exception.kind, dump["error"]["kind"])
            self.assertEqual(str(raised.exception), dump["error"]["message"])
            return
        with zelmora.open(path) as f:
            entries = dump["entries"][:-1]
            self.assertEqual([p.name for p in f.parts], [e["name"] for e in entries])
            self.assertEqual([p.object_count for p in f.parts],
                             [e["objectCount"] for e in entries])
            parts = f.parts
            table = f.objects()
        unread = {e.part: e for e in table.errors}
        rows = 0
        for part in dump["parts"]:
            k = part["part"]
            if "error" in part:
                self.assertIn(k, unread)
                self.assertEqual(unread[k].kind, part["error"]["kind"])
                self.assertEqual(unread[k].message, part["error"]["message"])
                continue
            self.assertNotIn(k, unread)
            self.assertEqual(support.bits(parts[k].values), [v["bits"] for v in part["values"]])
            for obj in part["objects"]:
                self.assertEqual((table.part[rows], table.index[rows]), (k, obj["index"]))
                self.assertEqual(table.names[rows], obj["name"])
                self.assertEqual(support.bits(table.values[rows]),
                                 [v["bits"] for v in obj["values"]])
                rows += 1
        self.assertEqual(len(table), rows)
        self.assertEqual(len(unread), sum("error" in part for part in dump["parts"]))

    def test_the_suite_has_files_that_do_not_open_and_parts_that_do_not_list(self):
        # Without both kinds the comparison above would check less than it says.
        opened = failed_parts = not_opened = 0
        for _, path in support.damaged_files():
            try:
                with zelmora.open(path) as f:
                    opened += 1
                    failed_parts += len(f.objects().errors)
            except zelmora.FileModelError:
                not_opened += 1
        self.assertGreater(opened, 0)
        self.assertGreater(failed_parts, 0)
        self.assertGreater(not_opened, 0)


class BitExactValues(unittest.TestCase):
    def setUp(self):
        self.path = support.test_file("special.bin")
        self.dump = support.cli_json("dump", self.path)

    def test_nan_payloads_zeros_and_subnormals_come_through_as_the_file_holds_them(self):
        with zelmora.open(self.path) as f:
            table = f.objects(part=0)
            part_values = f.parts[0].values
        words = table.values.view(np.uint32)
        for word in (0x7FC01234, 0xFFA00001, 0x80000000, 0x00000001, 0x807FFFFF):
            self.assertIn(word, words, f"{word:08x}")
        self.assertEqual(support.bits(part_values),
                         [v["bits"] for v in self.dump["parts"][0]["values"]])
        for j, obj in enumerate(self.dump["parts"][0]["objects"]):
            self.assertEqual(support.bits(table.values[j]), [v["bits"] for v in obj["values"]])

    def test_views_and_columns_are_the_values_themselves(self):
        with zelmora.open(self.path) as f:
            table = f.objects()
        self.assertEqual(table.values.dtype, np.float32)
        self.assertEqual(table.values.shape, (len(table), 14))
        self.assertEqual(table.columns[:3], ("x", "y", "z"))
        table.y[0] = 7.5
        self.assertEqual(table.values[0, 1], 7.5)
        table.column("rot0")[1] = 2
        self.assertEqual(table.values[1, 3], 2)
        with self.assertRaises(KeyError):
            table.column("w")
        with self.assertRaises(ValueError):
            table.part[0] = 1
        values = table.values
        table.y += 1
        self.assertEqual(table.values[0, 1], 8.5)
        table.values = np.zeros((len(table), 14), np.float32)
        self.assertIs(table.values, values)
        self.assertFalse(values.any())


class Names(unittest.TestCase):
    def setUp(self):
        with zelmora.open(support.test_file("special.bin")) as f:
            self.part = f.parts[0]
            self.table = f.objects(part=0)

    def test_names_as_the_command_line_shows_them_and_their_bytes(self):
        self.assertEqual(self.part.name, "Спец")
        self.assertEqual(self.part.raw_name, b"\xd1\xef\xe5\xf6")
        self.assertEqual(self.table.names,
                         ["big tree", "ДЕРЕВО", "tree", "bad \ufffd byte", "Stone"])
        self.assertEqual(self.table.raw_names[2], b"tree\0hidden")

    def test_names_behave_as_a_list_of_str(self):
        expected = ["big tree", "ДЕРЕВО", "tree", "bad \ufffd byte", "Stone"]
        names = self.table.names
        self.assertIsInstance(names, collections.abc.Sequence)
        self.assertEqual(len(names), 5)
        self.assertEqual(list(names), expected)
        self.assertEqual([type(n) for n in names], [str] * 5)
        self.assertEqual((names[-1], names[1:4], names[::-2]),
                         (expected[-1], expected[1:4], expected[::-2]))
        self.assertEqual(list(reversed(names)), expected[::-1])
        self.assertEqual(sorted(names), sorted(expected))
        self.assertIn("tree", names)
        self.assertNotIn("tree\0hidden", names)
        self.assertNotIn(b"tree", names)
        self.assertEqual((names.index("Stone"), names.count("tree"), names.count("x")), (4, 1, 0))
        self.assertEqual((names.index("tree", 1), names.index("tree", -3, -2)), (2, 2))
        with self.assertRaises(ValueError):
            names.index("tree", 3)
        with self.assertRaises(ValueError):
            names.index("x")
        with self.assertRaises(IndexError):
            names[5]
        with self.assertRaises(IndexError):
            names[-6]
        self.assertNotEqual(names, expected[:4])
        self.assertNotEqual(names, tuple(expected))
        self.assertEqual(repr(names), repr(expected))
        raw = self.table.raw_names
        self.assertEqual(list(raw), [b"big tree", "ДЕРЕВО".encode("cp1251"), b"tree\0hidden",
                                     b"bad \x98 byte", b"Stone"])
        self.assertIn(b"tree\0hidden", raw)
        self.assertNotIn("Stone", raw)
        # The names outlive the table and the file they came from.
        del self.table
        self.assertEqual(names[0], "big tree")

    def test_match_takes_the_name_rule_in_any_case(self):
        cases = {
            "*tree*": [True, False, True, False, False],
            "*TREE": [True, False, True, False, False],
            "дерево": [False, True, False, False, False],
            "[bs]*": [True, False, False, True, True],
            "*hidden*": [False] * 5,
            "*": [True] * 5,
        }
        for pattern, expected in cases.items():
            with self.subTest(pattern):
                mask = self.table.match(pattern)
                self.assertEqual(mask.dtype, np.bool_)
                self.assertEqual(mask.tolist(), expected)

    def test_a_part_that_does_not_exist_is_refused_in_the_command_lines_words(self):
        with zelmora.open(support.test_file("special.bin")) as f:
            with self.assertRaisesRegex(IndexError, "часть 3 не существует: номер части от 0 до 2"):
                f.objects(part=3)


class Diff(unittest.TestCase):
    def test_the_entries_of_the_command_lines_json(self):
        old = support.test_file("plain.bin")
        new = support.copy_of("plain.bin")
        with zelmora.open(new) as f:
            table = f.objects()
            table.values[[0, 5], 1] += 10
            table.values[7, 4] = np.float32("nan")
            f.save(table)
        document = support.cli_json("diff", old, new)
        expected = [dict(entry, kind=name)
                    for name in ("changed", "renamed", "moved", "added", "removed", "failed")
                    for entry in document[name]]
        entries = zelmora.diff(old, new)
        self.assertEqual(len(entries), 3)
        self.assertEqual(entries, expected)
        self.assertEqual(zelmora.diff(old, new, tolerance=100), [e for e in expected
                                                                  if e["difference"] is None])


if __name__ == "__main__":
    unittest.main()
