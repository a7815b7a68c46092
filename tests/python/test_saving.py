"""Saving: exactly the slots whose bits changed, read back as saved; a dry run; an undo file that
zelmora-cli apply puts back; refusals and conflicts that leave the file as it was."""

import json
import os
import unittest

import numpy as np

import support
import zelmora


def changed_words(before, after):
    """The offsets of the 4-byte words that differ between two versions of a file."""
    a = np.frombuffer(before, np.uint8)
    b = np.frombuffer(after, np.uint8)
    return sorted(set((np.flatnonzero(a != b) // 4 * 4).tolist()))


class RoundTrip(unittest.TestCase):
    def setUp(self):
        self.path = support.copy_of("special.bin")
        self.before = support.read_bytes(self.path)

    def test_a_save_writes_only_the_slots_whose_bits_changed(self):
        with zelmora.open(self.path) as f:
            table = f.objects()
            # NaN payloads elsewhere are left alone: a comparison of floats would write them.
            table.values[table.match("*tree*"), 1] += 10
            zeros = table.values.view(np.uint32) == 0
            table.values[zeros] = np.float32(-0.0)
            expected = int(np.count_nonzero(table.match("*tree*"))) + int(zeros.sum())
            self.assertEqual(f.save(table), expected)
            self.assertEqual(f.save(table), 0)
            saved = table.values.copy()
        after = support.read_bytes(self.path)
        self.assertEqual(len(changed_words(self.before, after)), expected)
        with zelmora.open(self.path) as f:
            self.assertEqual(support.bits(f.objects().values), support.bits(saved))

    def test_an_unchanged_table_writes_nothing(self):
        with zelmora.open(self.path) as f:
            self.assertEqual(f.save(f.objects()), 0)
        self.assertEqual(support.read_bytes(self.path), self.before)

    def test_a_dry_run_counts_and_writes_nothing_not_even_the_undo_file(self):
        undo = os.path.join(os.path.dirname(self.path), "undo.json")
        with zelmora.open(self.path) as f:
            table = f.objects()
            ones = int(np.count_nonzero(table.x.view(np.uint32) == 0x3F800000))
            table.x[:] = 1
            self.assertEqual(f.save(table, dry_run=True, undo=undo), len(table) - ones)
        self.assertEqual(support.read_bytes(self.path), self.before)
        self.assertFalse(os.path.exists(undo))

    def test_the_undo_file_puts_the_old_bits_back_through_apply(self):
        undo = os.path.join(os.path.dirname(self.path), "undo.json")
        with zelmora.open(self.path) as f:
            table = f.objects()
            table.z += 1
            written = f.save(table, undo=undo)
        self.assertGreater(written, 0)
        with open(undo, encoding="utf-8") as u:
            self.assertEqual(len(json.load(u)), written)
        support.cli("apply", self.path, undo)
        self.assertEqual(support.read_bytes(self.path), self.before)

    def test_one_part_table_saves_into_its_part(self):
        with zelmora.open(self.path) as f:
            table = f.objects(part=2)
            table.y[:] = 3
            self.assertEqual(f.save(table), len(table))
            whole = f.objects()
        self.assertEqual(whole.y[whole.part == 2].tolist(), [3] * len(table))
        self.assertNotIn(3, whole.y[whole.part != 2].tolist())


class PartValues(unittest.TestCase):
    def setUp(self):
        self.path = support.copy_of("special.bin")
        self.before = support.read_bytes(self.path)

    def test_changed_part_values_are_saved_bit_exactly_with_the_tables_rows(self):
        with zelmora.open(self.path) as f:
            table = f.objects()
            table.y[0] += 1
            part = f.parts[1]
            # A signalling NaN's payload and -0 for 0: a float comparison would lose both.
            part.values.view(np.uint32)[[0, 3]] = [0x7FA00001, 0x80000000]
            values = f.parts[2].values.copy()
            values[18] = 2.5
            f.parts[2].values = values  # written into the part's own array
            self.assertEqual(f.save(table), 4)
            self.assertEqual(f.save(table), 0)
            saved = [support.bits(p.values) for p in f.parts]
        self.assertEqual(len(changed_words(self.before, support.read_bytes(self.path))), 4)
        with zelmora.open(self.path) as f:
            self.assertEqual([support.bits(p.values) for p in f.parts], saved)
        self.assertEqual(saved[1][0], "7fa00001")

    def test_parts_alone_are_saved_and_their_undo_file_puts_them_back(self):
        undo = os.path.join(os.path.dirname(self.path), "undo.json")
        with zelmora.open(self.path) as f:
            ones = int(np.count_nonzero(f.parts[0].values.view(np.uint32) == 0x3F800000))
            f.parts[0].values[:] = 1
            written = f.save(undo=undo)
        self.assertEqual(written, 19 - ones)
        support.cli("apply", self.path, undo)
        self.assertEqual(support.read_bytes(self.path), self.before)

    def test_a_part_changed_in_the_file_since_it_was_read_is_a_conflict(self):
        with zelmora.open(self.path) as f:
            support.cli("set", self.path, "2", "0", "42")
            changed = support.read_bytes(self.path)
            f.parts[2].values[1] = 5
            with self.assertRaises(zelmora.Conflict):
                f.save()
        self.assertEqual(support.read_bytes(self.path), changed)


class DryRun(unittest.TestCase):
    def test_the_changes_are_those_zelmora_cli_apply_dry_run_lists(self):
        path = support.copy_of("special.bin")
        before = support.read_bytes(path)
        with zelmora.open(path) as f:
            table = f.objects()
            table.values[table.match("*tree*"), 4] = np.float32("-inf")
            table.values.view(np.uint32)[3, 0] = 0x7FC0BEEF
            f.parts[1].values[[0, 7]] = [-0.0, 1e-40]
            changes = f.changes(table)
            self.assertEqual(f.save(table, dry_run=True), len(changes))
        self.assertEqual(support.read_bytes(path), before)
        self.assertEqual([c["address"] for c in changes], ["0/0", "0/2", "0/3", "1", "1"])
        edits = os.path.join(os.path.dirname(path), "edits.json")
        with open(edits, "w", encoding="utf-8") as out:
            json.dump([{"address": c["address"], "name": c["name"], "slot": c["slot"],
                        "bits": c["new"]["bits"]} for c in changes], out)
        document = support.cli_json("apply", path, edits, "--dry-run")
        self.assertEqual(changes, document["changes"])

    def test_a_conflict_or_a_refusal_is_raised_as_the_save_would(self):
        path = support.copy_of("plain.bin")
        with zelmora.open(path) as f:
            table = f.objects()
            table.column("separator")[0] = 1
            with self.assertRaises(zelmora.BatchRejected):
                f.changes(table)
            table.column("separator")[0] = table.column("separator")[1]
            support.cli("set", path, "0/1", "2", "42")
            table.x[1] = 5
            with self.assertRaises(zelmora.Conflict):
                f.changes(table)


class Refusals(unittest.TestCase):
    def setUp(self):
        self.path = support.copy_of("plain.bin")
        self.before = support.read_bytes(self.path)

    def test_the_separator_slot_refuses_the_whole_batch(self):
        undo = os.path.join(os.path.dirname(self.path), "undo.json")
        with zelmora.open(self.path) as f:
            table = f.objects()
            table.x[:] = 100
            table.column("separator")[5] = 1
            with self.assertRaises(zelmora.BatchRejected) as raised:
                f.save(table, undo=undo)
        self.assertEqual(str(raised.exception), "пакет правок отклонён (ошибок: 1), ничего не записано")
        self.assertEqual(raised.exception.kind, "refused")
        self.assertEqual(len(raised.exception.problems), 1)
        self.assertTrue(raised.exception.problems[0].startswith("1/1: separator (слот 10)"))
        self.assertEqual(support.read_bytes(self.path), self.before)
        self.assertFalse(os.path.exists(undo))

    def test_a_table_of_another_file_or_a_closed_file_is_refused(self):
        other = support.copy_of("plain.bin")
        with zelmora.open(other) as g:
            foreign = g.objects()
        f = zelmora.open(self.path)
        with self.assertRaises(ValueError):
            f.save(foreign)
        table = f.objects()
        f.close()
        with self.assertRaises(ValueError):
            f.save(table)
        with self.assertRaises(ValueError):
            f.objects()


class Conflicts(unittest.TestCase):
    def setUp(self):
        self.path = support.copy_of("plain.bin")

    def test_a_row_changed_in_the_file_since_it_was_read_is_a_conflict(self):
        with zelmora.open(self.path) as f:
            table = f.objects()
            support.cli("set", self.path, "0/1", "2", "42")
            changed = support.read_bytes(self.path)
            table.x[1] = 5
            with self.assertRaises(zelmora.Conflict) as raised:
                f.save(table)
        self.assertEqual(str(raised.exception),
                         "Файл изменён другой программой. Откройте его заново.")
        self.assertEqual(raised.exception.kind, "record-changed")
        self.assertEqual(support.read_bytes(self.path), changed)

    def test_a_row_changed_only_in_the_file_keeps_the_files_value(self):
        with zelmora.open(self.path) as f:
            table = f.objects()
            support.cli("set", self.path, "0/1", "2", "42")
            table.x[0] = 5
            self.assertEqual(f.save(table), 1)
            after = f.objects()
        self.assertEqual((after.x[0], after.z[1]), (5, 42))


if __name__ == "__main__":
    unittest.main()
