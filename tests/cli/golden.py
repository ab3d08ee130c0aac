#!/usr/bin/env python3
"""Runs the golden cases, one by one, through their own checker: golden.py CHECK CLI

Every case must pass; a failing one prints the checker's account of it."""
import json
import os
import subprocess
import sys


def main():
    check, cli = sys.argv[1], sys.argv[2]
    with open(os.path.join(os.path.dirname(check), "cases.json")) as f:
        ids = [c["id"] for c in json.load(f)["cases"]]
    failed = []
    for case in ids:
        # --only selects by substring: a case whose id contains this one runs too and must pass.
        p = subprocess.run([sys.executable, check, cli, "--only", case, "--verbose"], capture_output=True, text=True)
        if p.returncode != 0:
            failed.append(case)
            print(p.stdout, end="")
    print(f"golden: {len(ids) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
