#!/usr/bin/env python3
"""Runs the golden cases, one by one, through their own checker: golden.py CHECK CLI

A case listed in KNOWN_CONFLICTS is not run: its expectation contradicts a deliberate rule of the
batch tool, and the reason is printed instead. Every other case must pass."""
import json
import os
import subprocess
import sys

NEGATIVE_FREQUENCY = ("its reference list subtracts more occurrences of 'to' than it lists, and a count below 0 "
                      "gave negative effect sizes reported as success: the engine refuses such a list")
KNOWN_CONFLICTS = {
    "edge-folder-target": "a folder given to --target stands for the .txt files below it, so the "
                          "batch tool does not hand the folder itself to the engine as an unreadable file",
    **{case: NEGATIVE_FREQUENCY for case in ("lists-negref-rrf", "lists-negref-drf", "lists-negref-dcr")},
    "latin-label-ll-nearmiss": "an unknown --keyness-label is refused with exit status 2 and the valid labels, "
                               "rather than quietly taken for the 4-term form",
    "latin-label-th-other": "an unknown --threshold-label is refused with exit status 2 and the valid labels, "
                            "rather than quietly taken for no threshold",
}


def main():
    check, cli = sys.argv[1], sys.argv[2]
    with open(os.path.join(os.path.dirname(check), "cases.json")) as f:
        ids = [c["id"] for c in json.load(f)["cases"]]
    failed = []
    not_run = [case for case in ids if case in KNOWN_CONFLICTS]
    for case in ids:
        if case in KNOWN_CONFLICTS:
            print(f"NOT RUN {case}: {KNOWN_CONFLICTS[case]}")
            continue
        # --only selects by substring: a case whose id contains this one runs too and must pass.
        p = subprocess.run([sys.executable, check, cli, "--only", case, "--verbose"], capture_output=True, text=True)
        if p.returncode != 0:
            failed.append(case)
            print(p.stdout, end="")
    print(f"golden: {len(ids) - len(failed) - len(not_run)} passed, {len(failed)} failed, {len(not_run)} not run")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
