"""docs/python.md: every job it shows runs as written, on a generated file."""

import contextlib
import io
import os
import unittest

import docs_jobs
import support

DOCS = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "python.md")


class Documentation(unittest.TestCase):
    def test_every_python_block_runs_as_written(self):
        shown = io.StringIO()
        with contextlib.redirect_stdout(shown):
            count = docs_jobs.run(DOCS, support.test_file("jobs.bin"))
        self.assertGreaterEqual(count, 5)


if __name__ == "__main__":
    unittest.main()
