#!/usr/bin/env python3
"""Writes BUILD's compilation database with each unity source (a test program's sources compiled
as one) replaced by the sources it includes, each with the program's own command, so that
clang-tidy checks every source on its own.
    tidy_database.py BUILD OUT_DIR   writes OUT_DIR/compile_commands.json"""
import json
import os
import re
import sys

build, out_dir = sys.argv[1], sys.argv[2]
with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
    entries = json.load(f)

included = re.compile(r'^#include "(.+)"$')
expanded = []
for entry in entries:
    unity = entry["file"]
    if "/Unity/unity_" not in unity:
        expanded.append(entry)
        continue
    with open(unity, encoding="utf-8") as f:
        sources = [m.group(1) for m in map(included.match, f.read().splitlines()) if m]
    if not sources:
        sys.exit(f"tidy_database.py: {unity} includes no source")
    for source in sources:
        copy = dict(entry, file=source)
        if "command" in copy:
            copy["command"] = copy["command"].replace(unity, source)
        else:
            copy["arguments"] = [source if a == unity else a for a in copy["arguments"]]
        expanded.append(copy)

os.makedirs(out_dir, exist_ok=True)
with open(os.path.join(out_dir, "compile_commands.json"), "w", encoding="utf-8") as f:
    json.dump(expanded, f, indent=1)
