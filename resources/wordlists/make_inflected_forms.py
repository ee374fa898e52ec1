#!/usr/bin/env python3
"""Writes resources/TXT/INFLECTEDFORMS_9.txt: one group of the inflected forms of an English
word per line (the word first, its forms joined by ","), sorted, CR LF lines, Windows-1252.

The groups come from a Hunspell dictionary: every stem with its inflectional suffix flags
expanded by the affix file's rules (plural and third person -s, past -ed, -ing, and the
comparative -er and superlative -est of adjectives). Derivations (-ly, -ness, -ion, -able,
the agent -er of verbs, prefixes) are left out, and so are names. A doubled final consonant ("stop" ->
"stopped") is taken when the dictionary lists that form as a word of its own. The irregular
groups of irregular_forms_9.txt (went, gone, mice...) are merged in: an irregular group and
the generated group of its first word become one line.

    python3 resources/wordlists/make_inflected_forms.py [dictionary.dic [affixes.aff]]

The defaults are the system's en_US files in /usr/share/hunspell. The build front-codes the
list (resources/README.md), so the file is kept plain here.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "TXT", "INFLECTEDFORMS_9.txt")
IRREGULAR = os.path.join(HERE, "irregular_forms_9.txt")

# Suffix flags of the en_US affix file that make inflections, in the order their forms are
# listed: -s, -ing, -ed, then -er and -est.
INFLECTION_FLAGS = "SGDRT"
# "R" alone is also the agent noun of a verb (walker); it counts as a comparative only
# beside the superlative "T".
COMPARATIVE, SUPERLATIVE = "R", "T"
# Lower-case words only: the list is matched without regard to case, and a name's plural
# would join common words ("A,As" would make "a" and "as" forms of one word).
# Function words whose flags belong to a rare homograph ("the" -> "thing", "are" -> "ares").
NOT_INFLECTED = {"the", "are", "may", "might", "must", "would", "could", "should", "shall"}
WORD = re.compile(r"^[a-z\u00df-\u00ff]+$")


def read_affixes(path):
    """flag -> list of (strip, add, condition regex) of its suffix rules."""
    rules = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 5 or parts[0] != "SFX" or parts[1] not in INFLECTION_FLAGS:
                continue
            flag, strip, add, condition = parts[1], parts[2], parts[3], parts[4]
            strip = "" if strip == "0" else strip
            add = "" if add == "0" else add.split("/")[0]
            rules.setdefault(flag, []).append((strip, add, re.compile("(" + condition + ")$")))
    return rules


def read_dictionary(path):
    """(word, flags) in the file's order; the first line is the word count."""
    entries = []
    with open(path, encoding="utf-8", errors="replace") as f:
        next(f, None)
        for line in f:
            line = line.strip()
            if not line:
                continue
            word, _, flags = line.partition("/")
            entries.append((word, flags.split()[0] if flags else ""))
    return entries


def encodable(word):
    try:
        word.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def expand(word, flags, rules, words):
    forms = [word]
    for flag in INFLECTION_FLAGS:
        if flag not in flags:
            continue
        if flag == COMPARATIVE and SUPERLATIVE not in flags:
            continue
        for strip, add, condition in rules.get(flag, []):
            if condition.search(word) and word.endswith(strip):
                form = word[: len(word) - len(strip)] + add
                if form not in forms:
                    forms.append(form)
    # A consonant doubled before a suffix is spelt out in the dictionary as a word of its own.
    if len(word) >= 3 and word[-1] not in "aeiouwxy" and word[-2] in "aeiou" and word[-3] not in "aeiou":
        doubled = word + word[-1]
        for suffix in ("ing", "ed"):
            if doubled + suffix in words and doubled + suffix not in forms:
                forms.append(doubled + suffix)
        # Both degrees of an adjective, so that a noun in -er (a "shipper") is not taken.
        if doubled + "er" in words and doubled + "est" in words:
            forms.extend(f for f in (doubled + "er", doubled + "est") if f not in forms)
    return forms


def read_irregular():
    groups = []
    with open(IRREGULAR, encoding="cp1252") as f:
        for line in f:
            line = line.strip()
            if line:
                groups.append(line.split(","))
    return groups


def main():
    dic = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/hunspell/en_US.dic"
    aff = sys.argv[2] if len(sys.argv) > 2 else os.path.splitext(dic)[0] + ".aff"
    rules = read_affixes(aff)
    entries = read_dictionary(dic)
    words = {w for w, _ in entries}

    groups = {}  # first word -> its forms in order
    for word, flags in entries:
        # Below three letters the flags mostly make letters' and abbreviations' plurals
        # ("a" -> "as"); the short words that do inflect are in the irregular list.
        if len(word) < 3 or word in NOT_INFLECTED or not WORD.match(word) or not encodable(word):
            continue
        forms = [f for f in expand(word, flags, rules, words) if encodable(f)]
        if len(forms) < 2:
            continue
        known = groups.setdefault(word, [word])
        known.extend(f for f in forms if f not in known)
    for group in read_irregular():
        groups[group[0]] = group

    lines = sorted(",".join(forms) for forms in groups.values())
    with open(OUTPUT, "w", encoding="cp1252", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))
    print(f"{len(lines)} groups written to {os.path.relpath(OUTPUT)}")


if __name__ == "__main__":
    main()
