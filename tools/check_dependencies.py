#!/usr/bin/env python3
"""Holds the includes of every source to the dependency rule of ARCHITECTURE.md.

The rule is the drawing at the top of ARCHITECTURE.md: each line with an
arrow names a room (a folder, or an entry point's file standing for its
folder) and, after the arrow, the rooms of core/ (and "companion") that its
files may include. "every folder below" names the core rooms drawn after it;
"nothing" names none. A room may always include itself.

Usage: check_dependencies.py SOURCE_DIR
Prints each include that the drawing does not allow and exits 1 if any.
"""

import os
import re
import sys

CORE_ROOMS = ("agent", "store", "timemachine", "system", "schedule", "snapshots", "region", "util")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".mm", ".c")
INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s+"([^"]+)"', re.MULTILINE)


def room_of_token(token):
    """The room a drawing's first column names: 'agent/main.cpp' is the agent folder."""
    token = token.rstrip("/")
    if token.startswith("core/"):
        return token
    return token.split("/")[0] if token.split("/")[0] != "tools" else "/".join(token.split("/")[:2])


def read_rule(architecture_text):
    """The allowed edges, {room: set of rooms}, from the first drawing."""
    block = architecture_text.split("```")[1].splitlines()
    rooms = []
    for number, line in enumerate(block):
        if "\u2192" not in line:
            continue
        left, right = line.split("\u2192", 1)
        # A list of rooms ending in a comma goes on under the arrow.
        follow = number + 1
        while right.rstrip().endswith(",") and follow < len(block):
            right = right.rstrip() + " " + block[follow].strip()
            follow += 1
        token = left.strip(" \u2502\u251c\u2514\u2500").split()[0]
        rooms.append((room_of_token(token), right.strip()))
    rule = {}
    for index, (room, targets) in enumerate(rooms):
        if targets == "nothing":
            allowed = set()
        elif targets == "every folder below":
            allowed = {other for other, _ in rooms[index + 1:] if other.startswith("core/")}
        else:
            allowed = set()
            for name in (part.strip() for part in targets.split(",")):
                if name not in CORE_ROOMS and name != "companion":
                    raise ValueError(f"the drawing names an unknown room '{name}' for {room}")
                allowed.add("core/" + name if name in CORE_ROOMS else name)
        rule[room] = allowed
    return rule


def room_of_file(path):
    """The room of a source file given relative to the source folder; None outside every room."""
    parts = path.split("/")
    if parts[0] == "core" and len(parts) > 2:
        return "core/" + parts[1]
    if parts[0] == "tools" and len(parts) > 2:
        return "tools/" + parts[1]
    if parts[0] in ("agent", "companion", "bench", "fuzz", "tests") and len(parts) > 1:
        return parts[0]
    return None


def room_of_include(name):
    """The room an include names, as the include path resolves it; None for a file of the same folder."""
    first = name.split("/")[0]
    if "/" not in name:
        return None
    if first in CORE_ROOMS:
        return "core/" + first
    if first == "companion":
        return "companion"
    return "unknown"


def violations(rule, files):
    """Each (file, include) that the rule does not allow; files is {relative path: text}."""
    found = []
    for path, text in sorted(files.items()):
        room = room_of_file(path)
        if room is None:
            continue
        if room not in rule:
            found.append((path, f"its room {room} is not in the drawing"))
            continue
        for name in INCLUDE.findall(text):
            if ".." in name.split("/"):
                found.append((path, f'"{name}" climbs out of its folder'))
                continue
            target = room_of_include(name)
            if target is None or target == room:
                continue
            # A test's own helpers, and a tool's own folder.
            if room == "tests" and name.startswith("support/"):
                continue
            if target not in rule[room]:
                found.append((path, f'"{name}": {room} may not include {target}'))
    return found


def read_sources(source_dir):
    files = {}
    for top in ("core", "agent", "companion", "bench", "fuzz", "tools", "tests"):
        for folder, _, names in os.walk(os.path.join(source_dir, top)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(folder, name)
                    with open(full, encoding="utf-8", errors="replace") as handle:
                        files[os.path.relpath(full, source_dir)] = handle.read()
    return files


def main(argv):
    if len(argv) != 2:
        print("Usage: check_dependencies.py SOURCE_DIR", file=sys.stderr)
        return 2
    source_dir = argv[1]
    with open(os.path.join(source_dir, "ARCHITECTURE.md"), encoding="utf-8") as handle:
        rule = read_rule(handle.read())
    found = violations(rule, read_sources(source_dir))
    for path, why in found:
        print(f"{path}: {why}")
    if found:
        print(f"{len(found)} include(s) break the dependency rule of ARCHITECTURE.md", file=sys.stderr)
        return 1
    print(f"{len(rule)} rooms, every include within the dependency rule of ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
