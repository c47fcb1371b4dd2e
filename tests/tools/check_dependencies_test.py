#!/usr/bin/env python3
"""The dependency rule's checker, on small drawings and trees of its own."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_dependencies as rule  # noqa: E402

DRAWING = """# Architecture
```
agent/main.cpp         the entry point       \u2192 agent, util
core/agent             the tick              \u2192 every folder below
  \u251c\u2500\u2500 core/store       records               \u2192 region,
                                             util
  \u2514\u2500\u2500 core/region      renderings            \u2192 util
core/util              helpers               \u2192 nothing
tests/                 the suite             \u2192 agent, store, region, util, companion
```
"""


class ReadingTheDrawing(unittest.TestCase):
    def test_every_arrow_becomes_the_rooms_it_allows(self):
        allowed = rule.read_rule(DRAWING)
        self.assertEqual(allowed["agent"], {"core/agent", "core/util"})
        self.assertEqual(allowed["core/agent"], {"core/store", "core/region", "core/util"})
        self.assertEqual(allowed["core/store"], {"core/region", "core/util"})
        self.assertEqual(allowed["core/util"], set())
        self.assertIn("companion", allowed["tests"])

    def test_a_room_the_checker_does_not_know_is_refused(self):
        with self.assertRaisesRegex(ValueError, "unknown room 'snapshot'"):
            rule.read_rule(DRAWING.replace("\u2192 util\ncore/util", "\u2192 snapshot\ncore/util"))


class CheckingTheIncludes(unittest.TestCase):
    def setUp(self):
        self.allowed = rule.read_rule(DRAWING)

    def found(self, files):
        return [why for _, why in rule.violations(self.allowed, files)]

    def test_an_include_against_the_arrows_is_found_and_named(self):
        files = {
            "core/util/text.cpp": '#include "util/text.h"\n#include "store/store.h"\n',
            "core/region/renderings.cpp": '#include "util/text.h"\n#include <string>\n',
            "core/store/store.cpp": '  #  include "agent/agent.h"\n',
        }
        self.assertEqual(self.found(files), [
            '"agent/agent.h": core/store may not include core/agent',
            '"store/store.h": core/util may not include core/store',
        ])

    def test_what_the_arrows_allow_passes(self):
        files = {
            "agent/main.cpp": '#include "agent/agent.h"\n#include "util/text.h"\n',
            "core/agent/agent.cpp": '#include "store/store.h"\n#include "region/renderings.h"\n',
            "tests/store/store_test.cpp": '#include "store/store.h"\n#include "support/fake.h"\n',
            "tests/companion/commands_test.cpp": '#include "companion/commands.h"\n#include "local.h"\n',
        }
        self.assertEqual(self.found(files), [])

    def test_climbing_out_and_rooms_missing_from_the_drawing_are_found(self):
        files = {
            "core/region/renderings.cpp": '#include "../store/store.h"\n',
            "fuzz/status_fuzzer.cpp": '#include "util/text.h"\n',
        }
        self.assertEqual(self.found(files), [
            '"../store/store.h" climbs out of its folder',
            "its room fuzz is not in the drawing",
        ])


if __name__ == "__main__":
    unittest.main()
