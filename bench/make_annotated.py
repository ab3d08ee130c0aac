#!/usr/bin/env python3
"""Writes annotated copies of a folder of plain-text corpus files, for timing the formats' readers
on the same text: a vertical file (one token a line: the form, its lower case as a lemma, a
one-letter tag; an <s> element per line of text), an XML file (a <p> element per line of text, the
text escaped) and, when a fourth folder is named, a token-element XML file (an <s> element per line,
a <w> element per word with the same lemma and tag as attributes), each with the same words as the
plain text under the default definition.

    make_annotated.py SOURCE VERTICAL XML [TOKEN_XML]
"""
import html
import os
import sys

import regex

LETTERS = regex.compile(r"[\p{L}]+")


def main(source, vertical, xml, token_xml=None):
    os.makedirs(vertical, exist_ok=True)
    os.makedirs(xml, exist_ok=True)
    if token_xml:
        os.makedirs(token_xml, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(source, name), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        stem = name[: -len(".txt")]
        with open(os.path.join(vertical, stem + ".vrt"), "w", encoding="utf-8") as out:
            out.write(f'<text id="{html.escape(stem)}">\n')
            for line in lines:
                words = LETTERS.findall(line)
                if not words:
                    continue
                out.write("<s>\n")
                for w in words:
                    out.write(f"{w}\t{w.lower()}\t{'N' if w[0].isupper() else 'W'}\n")
                out.write("</s>\n")
            out.write("</text>\n")
        with open(os.path.join(xml, stem + ".xml"), "w", encoding="utf-8") as out:
            out.write('<?xml version="1.0" encoding="UTF-8"?>\n<text>\n')
            for line in lines:
                # Characters XML 1.0 does not allow would make the file malformed; a space keeps
                # the words they separate apart.
                clean = "".join(c if c == "\t" or ord(c) >= 0x20 else " " for c in line)
                out.write(f"<p>{html.escape(clean, quote=False)}</p>\n")
            out.write("</text>\n")
        if not token_xml:
            continue
        with open(os.path.join(token_xml, stem + ".xml"), "w", encoding="utf-8") as out:
            out.write('<?xml version="1.0" encoding="UTF-8"?>\n<text>\n')
            for line in lines:
                words = LETTERS.findall(line)
                if not words:
                    continue
                tokens = " ".join(
                    f'<w lemma="{w.lower()}" pos="{"N" if w[0].isupper() else "W"}">{w}</w>' for w in words
                )
                out.write(f"<s>{tokens}</s>\n")
            out.write("</text>\n")


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    main(*sys.argv[1:])
