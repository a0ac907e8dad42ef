#!/usr/bin/env python3
"""Writes the text files bench/window.sh adds to the window: a large document, one long line.

- small.txt: a few lines, added first so that the large files are appended to a document;
- document.txt: about --document-mb MB in lines of about 50 bytes (2 million lines for 100 MB),
  CR LF, LF and lone CR breaks mixed, one line in eight GBK, now and then a lead byte before a
  break;
- line.txt: one line of about --line-mb MB, ASCII words and GBK words, no break;
- paste.txt: about --paste-mb MB of CR LF lines, what the benchmark puts on the clipboard.

The same arguments always give the same bytes. Nothing is written when the folder already holds
files made with the same arguments by this same script.
"""

import argparse
import os
import random
import sys

from make_join_data import BREAKS, ascii_words, gbk_character, generate_once

LINE_POOL = 40000


def line_body(rng):
    """One line without its break: mostly ASCII (0 to 99 bytes), one in eight GBK."""
    if rng.random() < 0.125:
        body = b"".join(gbk_character(rng) for _ in range(rng.randrange(1, 40)))
    else:
        body = ascii_words(rng, rng.randrange(0, 100))
    if rng.random() < 0.002:
        body += bytes((rng.randrange(0x81, 0xFF),))  # takes the break's first byte as its trail
    return body


def lines(rng, pool, size, breaks):
    """Lines drawn from the pool until they make about `size` bytes."""
    average = sum(len(line) for line in pool) / len(pool)
    average += sum(len(end) for end in BREAKS[breaks]) / len(BREAKS[breaks])
    count = max(1, int(size / average))
    bodies = rng.choices(pool, k=count)
    ends = rng.choices(BREAKS[breaks], k=count)
    return b"".join(body + end for body, end in zip(bodies, ends))


def one_line(rng, pool, size):
    """Words of the pool joined by spaces, about `size` bytes, no break."""
    words = [body.rstrip(bytes(range(0x80, 0x100))) or b"x" for body in pool]
    average = sum(len(word) for word in words) / len(words) + 1
    return b" ".join(rng.choices(words, k=max(1, int(size / average))))


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as stream:
        stream.write(data)


def make_files(folder, document_mb, line_mb, paste_mb, seed):
    rng = random.Random(seed)
    pool = [line_body(rng) for _ in range(LINE_POOL)]
    write(folder, "small.txt", lines(rng, pool[:50], 2000, "crlf"))
    write(folder, "document.txt", lines(rng, pool, document_mb * 1000 * 1000, "mixed"))
    write(folder, "line.txt", one_line(rng, pool, line_mb * 1000 * 1000))
    write(folder, "paste.txt", lines(rng, pool, paste_mb * 1000 * 1000, "crlf"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--document-mb", type=int, default=100)
    parser.add_argument("--line-mb", type=int, default=20)
    parser.add_argument("--paste-mb", type=int, default=10)
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()

    def make():
        print("generating the window's data, about %d MB, in %s" % (
            arguments.document_mb + arguments.line_mb + arguments.paste_mb, arguments.folder),
            file=sys.stderr)
        make_files(arguments.folder, arguments.document_mb, arguments.line_mb,
            arguments.paste_mb, arguments.seed)

    settings = {"document-mb": arguments.document_mb, "line-mb": arguments.line_mb,
        "paste-mb": arguments.paste_mb, "seed": arguments.seed}
    generate_once(arguments.folder, __file__, settings, make)
    return 0


if __name__ == "__main__":
    sys.exit(main())
