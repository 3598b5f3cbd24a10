#!/usr/bin/env python3
"""Prints the AppStream release entry of a version, from its entry in CHANGELOG.md.

    appstream_release.py CHANGELOG VERSION

The entry is "## [VERSION] - YYYY-MM-DD" and its "### Added" (Changed, Fixed, ...) parts, each a list
of "- " items whose lines may go on indented. The output is JSON: "date", the entry's date, and
"description", the inside of the release's <description>: for each part a paragraph that names it,
then its items as a list, without Markdown (a description starts with a paragraph, as the strict
validators and software centres want). A missing or empty entry, or an item outside a part, is an
error.
"""

import json
import re
import sys
from xml.sax.saxutils import escape


def release(changelog, version):
    heading = re.search(r"^## \[" + re.escape(version) + r"\] - (\d{4}-\d{2}-\d{2})\n", changelog, re.M)
    if not heading:
        raise ValueError(f'CHANGELOG.md has no entry "## [{version}] - YYYY-MM-DD" for this version')
    # The entry ends at the next version's heading or at the link definitions.
    entry = re.split(r"\n(?:## |\[)", changelog[heading.end() - 1 :], maxsplit=1)[0]
    entry = re.sub(r"\n  +", " ", entry)
    entry = escape(entry.replace("`", ""))
    description = ""
    part = None
    listed = False
    for line in entry.split("\n"):
        if heading_match := re.fullmatch(r"### (.+)", line):
            part, listed = heading_match.group(1), False
        elif item := re.fullmatch(r"- (.+)", line):
            if part is None:
                raise ValueError(f'CHANGELOG.md\'s entry for {version} lists a change outside a "### " part')
            if not listed:
                if description:
                    description += "        </ul>\n"
                description += f"        <p>{part}:</p>\n        <ul>\n"
                listed = True
            description += f"          <li>{item.group(1)}</li>\n"
    if not description:
        raise ValueError(f"CHANGELOG.md's entry for {version} lists no changes")
    description += "        </ul>"
    return {"date": heading.group(1), "description": description.strip()}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as changelog:
        text = changelog.read()
    try:
        print(json.dumps(release(text, sys.argv[2]), ensure_ascii=False))
    except ValueError as error:
        sys.exit(str(error))


if __name__ == "__main__":
    main()
