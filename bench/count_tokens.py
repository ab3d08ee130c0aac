#!/usr/bin/env python3
"""The plain Python way to count word types: a reference point for the benchmark.

Usage: count_tokens.py PATH...  (files, or folders whose .txt files are read in name order)

Reads every file as UTF-8, lower-cases it, finds the maximal runs of letters with the `regex`
module (the default token definition, [\\p{L}]+) and counts them with collections.Counter.
A folder given twice is read twice. Prints the token total and the number of types."""
import collections
import os
import sys

import regex

TOKEN = regex.compile(r"[\p{L}]+")


def files(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, dirs, names in os.walk(path):
                dirs.sort()
                for name in sorted(names):
                    if name.lower().endswith(".txt"):
                        yield os.path.join(root, name)
        else:
            yield path


def main():
    counts = collections.Counter()
    total = 0
    for path in files(sys.argv[1:]):
        with open(path, "rb") as f:
            text = f.read().decode("utf-8-sig")
        tokens = TOKEN.findall(text.lower())
        counts.update(tokens)
        total += len(tokens)
    print(f"{total} tokens, {len(counts)} types")
    return 0


if __name__ == "__main__":
    sys.exit(main())
