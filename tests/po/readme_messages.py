#!/usr/bin/env python3
"""The README's table of messages gives, beside each Japanese text, the English
the program shows for it: every English cell must be what po/en.po says (a
cell may give only the first words of a longer text)."""
import re
import sys

root = sys.argv[1]


def strings(chunk):
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', chunk))
    return text.replace("\\n", "\n").replace('\\"', '"').replace("\\\\", "\\")


catalogue = {}
po = open(f"{root}/po/en.po", encoding="utf-8").read()
for entry in re.finditer(r'msgid ((?:"(?:[^"\\]|\\.)*"\s*)+)msgstr ((?:"(?:[^"\\]|\\.)*"\s*)+)', po):
    catalogue[strings(entry.group(1)).strip()] = strings(entry.group(2)).strip()

failures = 0
checked = 0
for number, line in enumerate(open(f"{root}/README.md", encoding="utf-8"), 1):
    row = re.match(r"\| `([^`]+)` \| `([^`]*)` \|", line)
    if not row:
        continue
    japanese, english = row.group(1).strip(), row.group(2).strip()
    matches = [k for k in catalogue if k == japanese] or [k for k in catalogue if k.startswith(japanese)]
    if not matches:
        continue  # a text shown as it stands, or one with a value filled in
    checked += 1
    shown = catalogue[matches[0]]
    if not shown.startswith(english):
        print(f"README.md:{number}: `{japanese}` shows as `{shown.splitlines()[0]}`, the README says `{english}`")
        failures += 1
if checked == 0:
    print("README.md: no table of messages found")
    failures += 1
sys.exit(1 if failures else 0)
