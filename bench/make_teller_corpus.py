#!/usr/bin/env python3
"""Writes a corpus for plenmor-teller-bench from the text already on a Debian machine: the
translations of installed programs (their .mo catalogues: short strings full of ASCII
placeholders and program names, as in the files users join) and the manual pages in each
language, stripped of their roff markup.

Usage: make_teller_corpus.py [FOLDER]   (default: bench/data/teller-corpus, which git ignores)

Writes FOLDER/code-pages.txt and one text per language (a second one for Romanian with the
cedilla forms of s and t). Every character of a text is one that each of its code pages holds,
as ICU's converters of those names read it: typographic marks that one of them lacks become
ASCII, and lines that still do not fit are dropped. A language with no text on this machine is
left out and named on standard error. The output depends only on the files installed.
"""
import gettext
import gzip
import random
import re
import sys
import unicodedata
from pathlib import Path

LOCALE = Path("/usr/share/locale")
MAN = Path("/usr/share/man")

WESTERN = ["windows-1252", "ISO-8859-1", "ISO-8859-15"]
CENTRAL = ["windows-1250", "ISO-8859-2"]
BALTIC = ["windows-1257", "ISO-8859-13", "ISO-8859-4"]

# (file stem, language, its code pages, the locale folders its text is taken from)
TEXTS = [
    ("zh_CN", "zh_CN", ["GBK"], ["zh_CN"]),
    ("zh_TW", "zh_TW", ["Big5"], ["zh_TW"]),
    ("ja", "ja", ["Shift_JIS", "EUC-JP"], ["ja"]),
    ("ko", "ko", ["EUC-KR"], ["ko"]),
    ("ru", "ru", ["windows-1251", "KOI8-R", "ISO-8859-5", "IBM866"], ["ru"]),
    ("uk", "uk", ["windows-1251", "KOI8-U"], ["uk"]),
    ("be", "be", ["windows-1251"], ["be"]),
    ("bg", "bg", ["windows-1251", "ISO-8859-5"], ["bg"]),
    ("sr", "sr", ["windows-1251"], ["sr"]),
    ("mk", "mk", ["windows-1251"], ["mk"]),
    ("pl", "pl", CENTRAL, ["pl"]),
    ("cs", "cs", CENTRAL, ["cs"]),
    ("sk", "sk", CENTRAL, ["sk"]),
    ("hu", "hu", CENTRAL, ["hu"]),
    ("sl", "sl", CENTRAL, ["sl"]),
    ("hr", "hr", CENTRAL, ["hr"]),
    ("ro", "ro", ["ISO-8859-16"], ["ro"]),
    ("ro-cedilla", "ro", CENTRAL, ["ro"]),
    ("lt", "lt", BALTIC, ["lt"]),
    ("lv", "lv", BALTIC, ["lv"]),
    ("et", "et", BALTIC + ["ISO-8859-15"], ["et"]),
    ("el", "el", ["windows-1253", "ISO-8859-7"], ["el"]),
    ("tr", "tr", ["windows-1254", "ISO-8859-9"], ["tr"]),
    ("he", "he", ["windows-1255", "ISO-8859-8"], ["he"]),
    ("ar", "ar", ["windows-1256", "ISO-8859-6"], ["ar"]),
    ("th", "th", ["windows-874"], ["th"]),
    ("vi", "vi", ["windows-1258"], ["vi"]),
    ("fr", "fr", WESTERN, ["fr"]),
    ("de", "de", WESTERN, ["de"]),
    ("es", "es", WESTERN, ["es"]),
    ("it", "it", WESTERN, ["it"]),
    ("pt", "pt", WESTERN, ["pt", "pt_BR"]),
    ("nl", "nl", WESTERN, ["nl"]),
    ("da", "da", WESTERN, ["da"]),
    ("sv", "sv", WESTERN, ["sv"]),
    ("fi", "fi", WESTERN, ["fi"]),
]
# Languages written in the Latin alphabet: a translated string of ASCII alone is still theirs.
LATIN = {"pl", "cs", "sk", "hu", "sl", "hr", "ro", "lt", "lv", "et", "tr", "vi", "fr", "de",
         "es", "it", "pt", "nl", "da", "sv", "fi"}

# The UTF-8 bytes of each text: translations fill what the manual pages leave.
TEXT_BUDGET = 48_000
MANUAL_BUDGET = 16_000
MANUAL_PIECE = 1_200  # taken from each of the pages chosen, so that many pages are read

CODECS = {
    "GBK": "gbk", "Big5": "big5", "Shift_JIS": "shift_jis", "EUC-JP": "euc_jp",
    "EUC-KR": "euc_kr", "KOI8-R": "koi8_r", "KOI8-U": "koi8_u", "IBM866": "cp866",
    "windows-874": "cp874", "ISO-8859-1": "latin_1",
    **{f"windows-125{n}": f"cp125{n}" for n in range(9)},
    **{f"ISO-8859-{n}": f"iso8859_{n}" for n in (2, 4, 5, 6, 7, 8, 9, 13, 15, 16)},
}
# Characters Python's codecs hold that ICU's converters of the same names do not (ICU maps the
# full-width forms instead); the bench encodes with ICU.
ICU_LACKS = {
    "Big5": "¢£¥•‾∼、",
    "Shift_JIS": "¢£¥¬‖‾−〜",
    "EUC-JP": "¢£¥¦¬‖‾−〜",
    "EUC-KR": "®€",
}
# What a character becomes where one of the text's code pages lacks it: the first of these that
# all of them hold.
REPLACEMENTS = {
    "‘": ["'"], "’": ["'"], "‚": [","], "‛": ["'"], "′": ["'"], "“": ['"'], "”": ['"'],
    "„": ['"'], "‟": ['"'], "″": ['"'], "«": ['"'], "»": ['"'], "‹": ["'"], "›": ["'"],
    "‐": ["-"], "‑": ["-"], "‒": ["-"], "–": ["-"], "—": ["-"], "―": ["-"], "−": ["-"],
    "…": ["..."], "•": ["*"], "·": ["*"], "→": ["->"], "←": ["<-"], "⇒": ["=>"], "©": ["(c)"],
    "®": ["(R)"], "™": ["(TM)"], "€": ["EUR"], "×": ["x"], "№": ["N"], "œ": ["oe"],
    "Œ": ["OE"], "〜": ["~"], "‖": ["||"], "‾": ["~"], "\u00a0": [" "],
    "\u202f": ["\u00a0", " "], "\u2009": [" "], "\u200b": [""], "\u200e": [""],
    "\u200f": [""], "\ufeff": [""], "\u00ad": [""],
}


def encodable(char, code_page):
    try:
        data = char.encode(CODECS[code_page])
    except UnicodeEncodeError:
        return False
    if char in ICU_LACKS.get(code_page, ""):
        return False
    # Python writes the Hangul syllables outside KS X 1001 as 8-byte sequences ICU lacks.
    if code_page == "EUC-KR" and len(data) > 2:
        return False
    # The kana and Cyrillic rows Python's Big5 adds (lead bytes 0xC6-0xC8) are not in ICU's.
    if code_page == "Big5" and len(data) == 2 and 0xC6 <= data[0] <= 0xC8:
        return False
    return True


def fit(line, code_pages, cache):
    """The line with the characters its code pages lack replaced, or None if some remain."""
    out = []
    for char in line:
        if char not in cache:
            cache[char] = all(encodable(char, cp) for cp in code_pages)
        if cache[char]:
            out.append(char)
            continue
        choice = next((text for text in REPLACEMENTS.get(char, [])
                       if all(encodable(c, cp) for c in text for cp in code_pages)), None)
        if choice is None:
            return None
        out.append(choice)
    return "".join(out)


# Windows-1258 holds the Vietnamese letters with circumflex, breve and horn but the tone marks
# only as combining characters: these letters are composed, the tones left apart.
VIETNAMESE_BASES = set("ÂÊÔƠƯĂâêôơưă")


def vietnamese(line):
    out = []
    for char in unicodedata.normalize("NFD", line):
        if out and unicodedata.combining(char):
            # Find the cluster's base and try it with this mark (the tones may come first).
            start = len(out) - 1
            while start > 0 and unicodedata.combining(out[start]):
                start -= 1
            composed = unicodedata.normalize("NFC", out[start] + char)
            if len(composed) == 1 and composed in VIETNAMESE_BASES:
                out[start] = composed
                continue
        out.append(char)
    return "".join(out)


def romanian(line, cedilla):
    pairs = {"ș": "ş", "ț": "ţ", "Ș": "Ş", "Ț": "Ţ"}
    table = pairs if cedilla else {v: k for k, v in pairs.items()}
    return line.translate(str.maketrans(table))


# UTF-8 that was read as windows-1252 or Latin-1 before it was stored ("Ã©" for "é"): such a
# line's truth is not the language's text.
MOJIBAKE = re.compile("[ÂÃÄÅÐÑ][\u0080-\u00bf" + bytes(range(0x80, 0xA0)).decode("cp1252", "ignore")
                      + "]|â€")


def clean(line):
    """The line with its spaces collapsed; empty where it is mojibake."""
    if MOJIBAKE.search(line):
        return ""
    line = re.sub(r"\s+", " ", line)
    return "".join(c for c in line if unicodedata.category(c) != "Cc").strip()


def has_letter_above_ascii(line):
    return any(ord(c) > 0x7F and c.isalpha() for c in line)


def message_lines(folders, latin):
    """The translated strings of every catalogue, by catalogue, each shuffled with a fixed seed
    so that a catalogue gives strings from all its parts, not its first few."""
    files = sorted(p for folder in folders for p in (LOCALE / folder / "LC_MESSAGES").glob("*.mo"))
    catalogues = []
    for path in files:
        try:
            with open(path, "rb") as file:
                catalogue = gettext.GNUTranslations(file)._catalog
        except (OSError, ValueError, UnicodeDecodeError, LookupError):
            continue  # a catalogue Python cannot read: no charset, an odd plural rule
        lines = []
        for key, value in catalogue.items():
            msgid = key[0] if isinstance(key, tuple) else key
            if not msgid or value == msgid:
                continue
            for line in value.splitlines():
                line = clean(line)
                if line and (latin or has_letter_above_ascii(line)):
                    lines.append(line)
        random.Random(path.name).shuffle(lines)
        catalogues.append(lines)
    return catalogues


NAMED = {"em": "—", "en": "–", "hy": "-", "lq": "“", "rq": "”", "oq": "‘", "cq": "’",
         "aq": "'", "dq": '"', "bu": "•", "co": "©", "rg": "®", "tm": "™", "ra": "→",
         "la": "←", "mu": "×", "de": "°", "Fo": "«", "Fc": "»", "fo": "‹", "fc": "›", "ti": "~",
         "ha": "^", "rs": "\\", "at": "@", "sh": "#", "Do": "$", "ba": "|", "lB": "[", "rB": "]",
         "ss": "ß", "ae": "æ", "AE": "Æ", "/o": "ø", "/O": "Ø", "oa": "å", "oA": "Å"}
ACCENTS = {":": "\u0308", "'": "\u0301", "`": "\u0300", "^": "\u0302", "~": "\u0303",
           ",": "\u0327", "v": "\u030c"}
ESCAPE = re.compile(r"""\\(?:
    \(([^\s]{2})                      # \(xx named character
  | \[([^\]]*)\]                      # \[name] named character
  | [fFn*gkmMYV](?:\(..|\[[^\]]*\]|.) # fonts, registers, strings: dropped
  | s[-+]?(?:\(\d\d|\[[^\]]*\]|\d+|'[^']*')  # sizes: dropped
  | [hvwoblLxXDNRSHzZAB]'[^']*'       # motions, widths and the like: dropped
  | \$.                               # macro arguments: dropped
  | ([-e\\'`~ 0.])                    # printable characters
  | .                                 # others (\& \| \^ \c \: \%...): dropped
)""", re.X)


def unescape(text):
    def one(match):
        name = match.group(1) or match.group(2)
        if name is not None:
            if name.startswith("u") and re.fullmatch(r"u[0-9A-Fa-f]{4,5}", name):
                return chr(int(name[1:], 16))
            if len(name) == 2 and name[0] in ACCENTS:  # \(:a and the like: a letter's accent
                return unicodedata.normalize("NFC", name[1] + ACCENTS[name[0]])
            return NAMED.get(name, "")
        printable = match.group(3)
        if printable is None:
            return ""
        return {"e": "\\", "\\": "\\", "~": " ", " ": " ", "0": " ", "'": "'", "`": "`"}.get(
            printable, printable)
    return ESCAPE.sub(one, text)


TEXT_MACROS = {"B", "I", "SM", "SB", "SH", "SS", "Nd", "Sh", "Ss", "Dl", "D1"}
JOINED_MACROS = {"BR", "BI", "IB", "IR", "RB", "RI"}  # fonts alternate, words run together
SKIPPED_BLOCKS = {"TS": ".TE", "EQ": ".EN", "ig": "..", "de": "..", "am": ".."}  # and their ends


def manual_lines(text):
    """The plain text of a manual page's roff source, line by line."""
    lines = []
    end = None  # the line that ends a block being skipped
    for raw in text.splitlines():
        raw = re.sub(r'\\".*|\\#.*', "", raw)
        if end is not None:
            if raw.strip().startswith(end) or (end == "\\}" and "\\}" in raw):
                end = None
            continue
        if raw.startswith((".", "'")):
            request = raw[1:].strip()
            name = request.split(" ", 1)[0] if request else ""
            if name in SKIPPED_BLOCKS:
                end = SKIPPED_BLOCKS[name]
                continue
            if "\\{" in raw and "\\}" not in raw:
                end = "\\}"
            arguments = [a if b is None else b for a, b in
                         re.findall(r'"((?:[^"]|"")*)"|(\S+)', request[len(name):])]
            arguments = [a.replace('""', '"') if a else a for a in arguments]
            if name in TEXT_MACROS:
                raw = " ".join(arguments)
            elif name in JOINED_MACROS:
                raw = "".join(arguments)
            else:
                continue
        line = clean(unescape(raw))
        if any(c.isalpha() for c in line):
            lines.append(line)
    return lines


def manual_pages(folders, latin):
    """The pages' lines; outside the Latin alphabet, only of pages mostly translated."""
    pages = []
    for folder in folders:
        for path in sorted((MAN / folder).glob("man*/*.gz")):
            try:
                with gzip.open(path, "rb") as file:
                    pages.append(manual_lines(file.read().decode("utf-8")))
            except (OSError, UnicodeDecodeError, EOFError):
                continue  # not UTF-8 (old pages in a legacy code page) or unreadable
    return [page for page in pages if page and (latin or 3 * sum(
        map(has_letter_above_ascii, page)) >= len(page))]


def take(lines, budget, seen, out, adapt):
    """Adds the lines that fit, once each, while the text stays within budget; the bytes taken."""
    taken = 0
    for line in lines:
        line = adapt(line)
        if line is None or line in seen:
            continue
        size = len(line.encode("utf-8")) + 1
        if taken + size > budget:
            break
        seen.add(line)
        out.append(line)
        taken += size
    return taken


def make_text(language, code_pages, folders, stem):
    cache = {}

    def adapt(line):
        if language == "vi":
            line = vietnamese(line)
        elif language == "ro":
            line = romanian(line, cedilla=stem.endswith("cedilla"))
        return fit(line, code_pages, cache)

    seen = set()
    manual = []
    pages = manual_pages(folders, language in LATIN)
    # Pieces of pages spread evenly over the sorted list, until the manual's budget is spent.
    count = min(len(pages), MANUAL_BUDGET // MANUAL_PIECE)
    spent = 0
    for index in range(count):
        spent += take(pages[index * len(pages) // count], min(MANUAL_PIECE,
                      MANUAL_BUDGET - spent), seen, manual, adapt)
    # Translations round-robin over the catalogues, one string from each in turn.
    messages = []
    budget = TEXT_BUDGET - spent
    catalogues = message_lines(folders, language in LATIN)
    taken = 0
    for turn in range(max((len(c) for c in catalogues), default=0)):
        for catalogue in catalogues:
            if turn < len(catalogue):
                taken += take([catalogue[turn]], budget - taken, seen, messages, adapt)
        if taken > budget - 200:
            break
    return messages + manual


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else
                  Path(__file__).resolve().parent / "data" / "teller-corpus")
    folder.mkdir(parents=True, exist_ok=True)
    manifest = ["# The corpus of plenmor-teller-bench, written by make_teller_corpus.py from the",
                "# translations and manual pages installed here: each text, its language, and",
                "# the legacy code pages such text is found in."]
    for stem, language, code_pages, folders in TEXTS:
        lines = make_text(language, code_pages, folders, stem)
        text = "".join(line + "\n" for line in lines)
        if not any(ord(c) > 0x7F for c in text):
            print(f"make_teller_corpus.py: no {language} text here; left out", file=sys.stderr)
            continue
        (folder / f"{stem}.txt").write_text(text, encoding="utf-8")
        manifest.append(f"{stem}.txt {language} {' '.join(code_pages)}")
        print(f"{stem}: {len(lines)} lines, {len(text.encode('utf-8'))} bytes", file=sys.stderr)
    (folder / "code-pages.txt").write_text("\n".join(manifest) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
