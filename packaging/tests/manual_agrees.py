#!/usr/bin/env python3
"""Whether a program's manual page says what its --help says.

  manual_agrees.py texts PROGRAM PAGE.1.gz   every paragraph, option text and usage line of --help
                                             stands in the page as man shows it (the page is made
                                             from the same texts)
  manual_agrees.py names PROGRAM PAGE.1.gz   every option and every file name (bdl_*.txt) that
                                             either names, the other names too

Fails with the first difference it finds."""

import gzip
import re
import subprocess
import sys


def squeezed(text):
    return " ".join(text.split())


def rendered(page):
    roff = gzip.open(page, "rt", encoding="utf-8").read()
    # One very long line and no hyphenation: the words as they are written.
    result = subprocess.run(
        ["groff", "-man", "-Tutf8", "-rLL=5000n", "-rHY=0", "-P-cbou"],
        input=roff, capture_output=True, text=True, check=True)
    if result.stderr:
        sys.exit(f"groff warns about {page}: {result.stderr}")
    # groff shows the typed hyphen-minus as U+2010 or U+2212 on some terminals.
    return squeezed(result.stdout.replace("\u2010", "-").replace("\u2212", "-"))


def help_pieces(help_text):
    """The usage lines, the options' texts and the paragraphs of --help."""
    pieces = []
    block = []
    option = None

    def close():
        nonlocal block, option
        if option is not None:
            pieces.append(squeezed(option))
        elif block:
            pieces.append(squeezed(" ".join(block)))
        block, option = [], None

    for line in help_text.splitlines():
        if line.startswith("Usage: ") or line.startswith("       "):
            close()
            pieces.append(squeezed(line.removeprefix("Usage: ")))
        elif not line.strip() or line.rstrip().endswith(":") and not line.startswith(" "):
            close()
        elif re.match(r"  -", line):
            close()
            names, _, text = line.strip().partition("  ")
            option = text if text.strip() else ""
        elif option is not None:
            option += " " + line
        else:
            block.append(line)
    close()
    return [piece for piece in pieces if piece]


def main():
    mode, program, page = sys.argv[1:]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True).stdout
    manual = rendered(page)
    if mode == "texts":
        for piece in help_pieces(help_text):
            if piece not in manual:
                sys.exit(f"{page} does not say what --help says:\n  {piece}")
    else:
        for pattern in (r"--[a-z][a-z-]*", r"bdl_[a-z]+\.txt"):
            in_help = set(re.findall(pattern, help_text))
            in_manual = set(re.findall(pattern, manual))
            if in_help != in_manual:
                sys.exit(f"--help and {page} name different {pattern}: "
                         f"{sorted(in_help)} and {sorted(in_manual)}")


if __name__ == "__main__":
    main()
