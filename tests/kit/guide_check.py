#!/usr/bin/env python3
"""The host guide shows only code that runs: every C and Python block of the guide is cut from
examples/pos_host.c or examples/pos_host.py, which the package check runs against the simulated
agent. A block may leave lines out where it has a line "/* ... */" (C) or "# ..." (Python); its
pieces must then appear in the example in that order, each as consecutive lines (indented alike).

usage: guide_check.py <host-guide.md> <examples folder>
"""
import re
import sys

EXAMPLES = {"c": ("pos_host.c", "/* ... */"), "python": ("pos_host.py", "# ...")}


def pieces(block, marker):
    """The block's runs of lines between elision markers."""
    runs, run = [], []
    for line in block:
        if line.strip() == marker:
            runs.append(run)
            run = []
        else:
            run.append(line)
    runs.append(run)
    return [r for r in runs if any(line.strip() for line in r)]


def find(lines, piece, start):
    """Index after the first occurrence of piece in lines at or after start, or -1. The example
    may indent the piece deeper than the guide does, by the same amount on every line."""
    first = piece[0]
    for i in range(start, len(lines) - len(piece) + 1):
        if not lines[i].endswith(first):
            continue
        indent = lines[i][: len(lines[i]) - len(first)]
        if indent.strip():
            continue
        if all(lines[i + k] == (indent + p if p else "") or (not p and not lines[i + k].strip())
               for k, p in enumerate(piece)):
            return i + len(piece)
    return -1


def main():
    guide_path, examples = sys.argv[1], sys.argv[2]
    guide = open(guide_path, encoding="utf-8").read()
    blocks = re.findall(r"^```(\w+)\n(.*?)^```$", guide, re.S | re.M)
    problems = []
    checked = {lang: 0 for lang in EXAMPLES}
    for lang, body in blocks:
        if lang not in EXAMPLES:
            continue
        name, marker = EXAMPLES[lang]
        source = open(f"{examples}/{name}", encoding="utf-8").read().split("\n")
        position = 0
        for piece in pieces(body.rstrip("\n").split("\n"), marker):
            found = find(source, piece, position)
            if found < 0:
                problems.append(f"{name} has no lines (after the block's previous piece):\n  "
                                + "\n  ".join(piece))
                break
            position = found
        checked[lang] += 1
    for lang, count in checked.items():
        if count == 0:
            problems.append(f"the guide has no {lang} block")
    for problem in problems:
        print("FAIL:", problem)
    if not problems:
        print(f"PASS: {sum(checked.values())} code blocks are cut from the examples")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
