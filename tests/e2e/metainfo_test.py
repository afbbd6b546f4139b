#!/usr/bin/python3
"""The software centre's description reads whole in Japanese too: a Japanese summary, every
paragraph of the description also in Japanese, and in both languages the holiday rules that
apply (the law as amended in 2005).

usage: metainfo_test.py METAINFO
"""
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"

root = ET.parse(sys.argv[1]).getroot()
failures = []
summaries = {s.get(LANG): s.text for s in root.findall("summary")}
if not summaries.get("ja"):
    failures.append("no Japanese summary")
paragraphs = {}
for p in root.find("description").findall("p"):
    paragraphs.setdefault(p.get(LANG), []).append(" ".join(p.text.split()))
english, japanese = paragraphs.get(None, []), paragraphs.get("ja", [])
if len(japanese) != len(english):
    failures.append(f"{len(english)} paragraphs in English, {len(japanese)} in Japanese")
for lang, texts in (("English", english), ("Japanese", japanese)):
    if not any("2005" in t for t in texts):
        failures.append(f"the {lang} description does not say which holiday law applies")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
