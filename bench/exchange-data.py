#!/usr/bin/python3
"""Writes the exchange benchmark's source: a TSV of N concepts in six languages, terms of one to
four words from each language's own letters (about 20 characters on average, about 40 % with
letters beyond ASCII), a synonym now and then. Deterministic for a seed.

    exchange-data.py CONCEPTS SEED OUT.tsv
"""
import random
import sys

LETTERS = {
    "en": ("bcdfghlmnprstvw", "aeiou", ""),
    "de": ("bcdfghklmnprstwz", "aeiou", "äöüß"),
    "fr": ("bcdfglmnprstv", "aeiou", "éèêàçô"),
    "hu": ("bcdfghjklmnprstvz", "aeiou", "áéíóöőúüű"),
    "nl": ("bcdfghjklmnprstvwz", "aeiou", "ë"),
    "pl": ("bcdfghjklmnprstwz", "aeiouy", "ąćęłńóśźż"),
}
# How often a word of the language holds a letter beyond ASCII (40 % over all six).
ACCENTED = {"en": 0.02, "de": 0.26, "fr": 0.26, "hu": 0.37, "nl": 0.08, "pl": 0.41}


def word(rng, lang):
    consonants, vowels, special = LETTERS[lang]
    n = rng.randint(3, 5)
    w = "".join(rng.choice(consonants) + rng.choice(vowels) for _ in range(n))
    if special and rng.random() < ACCENTED[lang]:
        i = rng.randrange(len(w))
        w = w[:i] + rng.choice(special) + w[i + 1:]
    return w


def term(rng, lang):
    count = rng.choices((1, 2, 3, 4), weights=(15, 40, 30, 15))[0]
    words = [word(rng, lang) for _ in range(count)]
    t = " ".join(words)
    return t[0].upper() + t[1:] if rng.random() < 0.2 else t


def main():
    concepts, seed, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    langs = ["en", "de", "fr", "hu", "nl", "pl"]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("id\t" + "\t".join(langs) + "\n")
        for c in range(1, concepts + 1):
            cells = []
            for lang in langs:
                t = term(rng, lang)
                if rng.random() < 0.05:
                    t += "|" + term(rng, lang)
                cells.append(t)
            f.write(str(c) + "\t" + "\t".join(cells) + "\n")


if __name__ == "__main__":
    main()
