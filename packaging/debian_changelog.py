#!/usr/bin/env python3
"""Writes CHANGELOG.md as the Debian changelog of the native package, gzipped as Debian wants it.

    debian_changelog.py CHANGELOG.md "NAME <ADDRESS>" OUT.gz

Each released version ("## 1.1.0 – 2026-12-18") becomes one entry: its opening sentence and every
item of its sections, each as a "*" line, wrapped to 78 columns. Sections without a version number
(not yet released) are left out. The file has no time stamp, so the same text gives the same bytes.
"""
import datetime
import gzip
import re
import sys
import textwrap

heading = re.compile(r"^## (\d[\d.]*) [–-] (\d{4}-\d{2}-\d{2})\s*$")


def entries(markdown):
    found = []
    entry = None
    section = None
    for line in markdown.splitlines():
        if line.startswith("## "):
            match = heading.match(line)
            entry = {"version": match[1], "date": match[2], "items": []} if match else None
            section = None
            if entry:
                found.append(entry)
            continue
        if entry is None:
            continue
        if line.startswith("### "):
            section = line[4:].strip()
        elif line.startswith("- "):
            entry["items"].append(f"{section}: {line[2:].strip()}" if section else line[2:].strip())
        elif line.startswith("  ") and line.strip() and entry["items"]:
            entry["items"][-1] += " " + line.strip()
        elif line.strip() and section is None:
            if entry["items"] and not entry.get("opened"):
                entry["items"][-1] += " " + line.strip()
            else:
                entry["items"].append(line.strip())
                entry["opened"] = False
    return found


def debian_text(markdown, maintainer):
    out = []
    found = entries(markdown)
    for position, entry in enumerate(found):
        out.append(f"bidloom ({entry['version']}) unstable; urgency=medium\n\n")
        for item in entry["items"]:
            plain = item.replace("`", "")
            out.append(textwrap.fill(plain, width=78, initial_indent="  * ",
                                     subsequent_indent="    ", break_on_hyphens=False) + "\n")
        day = datetime.date.fromisoformat(entry["date"])
        # Versions released on the same day follow each other by the hour.
        hour = len(found) - 1 - position
        stamp = day.strftime("%a, %d %b %Y") + f" {hour:02d}:00:00 +0000"
        out.append(f"\n -- {maintainer}  {stamp}\n\n")
    return "".join(out).rstrip("\n") + "\n"


def main():
    source, maintainer, target = sys.argv[1:4]
    with open(source, encoding="utf-8") as markdown:
        text = debian_text(markdown.read(), maintainer)
    with open(target, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as packed:
            packed.write(text.encode("utf-8"))


if __name__ == "__main__":
    main()
