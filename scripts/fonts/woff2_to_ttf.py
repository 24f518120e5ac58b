#!/usr/bin/python3
"""Writes a WOFF/WOFF2 font as a plain TrueType file: woff2_to_ttf.py INPUT OUTPUT."""
import sys

from fontTools.ttLib import TTFont


def main() -> None:
    source, target = sys.argv[1], sys.argv[2]
    font = TTFont(source)
    font.flavor = None
    font.save(target)


if __name__ == "__main__":
    main()
