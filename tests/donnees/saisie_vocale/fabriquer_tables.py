#!/usr/bin/python3
# Builds the golden tables of the dictation tests from tools no one here
# wrote: number spellings by python3-num2words (Debian 0.5.10), token spans
# by pcre2grep, lower case by ICU's uconv, month lengths by Python's
# calendar. Run it from anywhere; it rewrites the .tsv files beside it.
import calendar
import os
import subprocess

from num2words import num2words

ici = os.path.dirname(os.path.abspath(__file__))


def ecrire(nom, lignes):
    with open(os.path.join(ici, nom), "w", encoding="utf-8") as f:
        for ligne in lignes:
            f.write("\t".join(str(c) for c in ligne) + "\n")


# Spelled numbers: traditional French, the 1990 spelling (every word of a
# compound numeral joined by hyphens) and English.
ecrire("nombres.tsv",
       [(n, "fr", num2words(n, lang="fr")) for n in range(1001)]
       + [(n, "fr-1990", num2words(n, lang="fr").replace(" ", "-")) for n in range(1001)]
       + [(n, "en", num2words(n, lang="en")) for n in range(1001)])

# Token spans: one line per token, sentence number, byte offset, length.
motif = (r"(*UCP)\d{1,2}/\d{1,2}/\d{2,4}|\d{1,2}/\d{4}|\d{4}-\d{2}(?:-\d{2})?"
         r"|\d+(?:[.,]\d+)?|\p{L}[\p{L}\-]*|[,;:.!?]")
phrases = os.path.join(ici, "phrases.txt")
spans = subprocess.run(["pcre2grep", "-u", "--line-offsets", motif, phrases],
                       check=True, capture_output=True, text=True).stdout.split()
textes = subprocess.run(["pcre2grep", "-u", "-o", motif, phrases],
                        check=True, capture_output=True, text=True).stdout.split("\n")
lignes = []
for span, texte in zip(spans, textes):
    numero, reste = span.split(":")
    debut, longueur = reste.split(",")
    lignes.append((numero, debut, longueur, texte))
ecrire("jetons.tsv", lignes)

# Folding: ICU's full lower case, then the accent table of the token layer.
mots = ["SARDINES", "Straße", "ŒUVRE", "İstanbul", "ÆRØ", "Çà", "Éèêë", "ÍÎÏ", "ÓÔÖ", "ÙÚÛÜ", "Ÿ",
        "Ãñòõåì", "l’eau", "ΟΔΟΣ", "Σ", "ǅ", "ﬁ", "ABC-déf", "Ω", "Ĳ"]
table = {"à": "a", "á": "a", "â": "a", "ä": "a", "æ": "ae", "ç": "c", "è": "e", "é": "e", "ê": "e",
         "ë": "e", "í": "i", "î": "i", "ï": "i", "ó": "o", "ô": "o", "ö": "o", "ù": "u", "ú": "u",
         "û": "u", "ü": "u", "ÿ": "y", "œ": "oe", "’": "'"}
bas = subprocess.run(["uconv", "-x", "Any-Lower"], input="\n".join(mots) + "\n",
                     check=True, capture_output=True, text=True).stdout.split("\n")
ecrire("replis.tsv", [(m, "".join(table.get(c, c) for c in b)) for m, b in zip(mots, bas)])

# Month lengths of the years the calendar helpers accept.
ecrire("calendrier.tsv",
       [(a, m, calendar.monthrange(a, m)[1]) for a in range(2000, 2101) for m in range(1, 13)])
