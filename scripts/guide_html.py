#!/usr/bin/python3
"""Builds the user guide's HTML: guide_html.py SOURCE.md OUT_FOLDER.

The pictures of the guide (img/*.png beside SOURCE.md) are copied next to the page, so that the
folder can be shipped beside the program as it is. Needs Debian's python3-markdown."""
import os
import shutil
import sys

import markdown

HEAD = """<!DOCTYPE html>
<html lang="pl"><head><meta charset="utf-8">
<title>Kelmor-IRV — podręcznik użytkownika</title>
<style>
body { font-family: "DejaVu Sans", Arial, sans-serif; max-width: 60em; margin: 2em auto; line-height: 1.45; }
table { border-collapse: collapse; } td, th { border: 1px solid #aaa; padding: 0.2em 0.5em; }
img { max-width: 100%; border: 1px solid #ccc; } code { background: #f2f2f2; }
</style></head><body>
"""


def main():
    source, out = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        body = markdown.markdown(f.read(), extensions=["tables"])
    os.makedirs(out, exist_ok=True)
    tmp = os.path.join(out, "podrecznik.html.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(HEAD + body + "\n</body></html>\n")
    os.replace(tmp, os.path.join(out, "podrecznik.html"))
    images = os.path.join(os.path.dirname(source), "img")
    if os.path.isdir(images):
        shutil.copytree(images, os.path.join(out, "img"), dirs_exist_ok=True)


if __name__ == "__main__":
    main()
