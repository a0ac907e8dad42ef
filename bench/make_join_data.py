#!/usr/bin/env python3
"""Writes the text files bench/run.sh joins: many files of mixed line breaks and some GBK lines.

The files have CR LF, LF and lone CR breaks (a few files use one kind only), some GBK lines,
now and then a lead byte right before a break, files with and without a final break, and a few
odd ones: an empty file, a file of only breaks, one that starts with a byte-order mark and one
with a NUL byte. The same arguments always give the same bytes. Nothing is written when the
folder already holds files made with the same arguments by this same script.
"""

import argparse
import hashlib
import os
import random
import shutil
import sys

LINE_POOL = 40000


def gbk_character(rng):
    trail = rng.randrange(0x40, 0xFE)
    if trail >= 0x7F:
        trail += 1  # trail bytes skip 0x7F
    return bytes((rng.randrange(0x81, 0xFF), trail))


def ascii_words(rng, length):
    letters = b"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 ,.;:!?()-'\t"
    return bytes(rng.choice(letters) for _ in range(length))


def line_body(rng):
    """One line without its break: mostly ASCII, one in ten GBK, rarely ending in a lead byte."""
    if rng.random() < 0.1:
        body = b"".join(gbk_character(rng) for _ in range(rng.randrange(1, 40)))
    else:
        body = ascii_words(rng, rng.randrange(0, 110))
    if rng.random() < 0.002:
        body += bytes((rng.randrange(0x81, 0xFF),))  # takes the break's first byte as its trail
    return body


BREAKS = {
    "crlf": [b"\r\n"],
    "lf": [b"\n"],
    "mixed": [b"\r\n"] * 5 + [b"\n"] * 3 + [b"\r"] * 2,
}


def file_bytes(rng, pool, size, breaks):
    """Lines drawn from the pool until the file reaches about `size` bytes."""
    average = sum(len(line) for line in pool[:1000]) / 1000 + 1.5
    count = max(1, int(size / average))
    bodies = rng.choices(pool, k=count)
    ends = rng.choices(BREAKS[breaks], k=count)
    return b"".join(body + end for body, end in zip(bodies, ends))


def make_files(folder, files, total_bytes, seed):
    rng = random.Random(seed)
    pool = [line_body(rng) for _ in range(LINE_POOL)]
    average = total_bytes / files
    for index in range(files):
        breaks = "lf" if index % 10 == 3 else "crlf" if index % 10 == 7 else "mixed"
        data = file_bytes(rng, pool, average * rng.uniform(0.4, 1.6), breaks)
        if index % 3 == 1:
            data = data.rstrip(b"\r\n")  # no final break
        if index == 5:
            data = b"\xef\xbb\xbf" + data
        if index == 17:
            data = b""
        if index == 42:
            data = b"\n\r\n\r" * 1000
        if index == 99:
            data = data[: len(data) - 1000] + b"\0" + data[len(data) - 1000 :]
        with open(os.path.join(folder, "f%03d.txt" % index), "wb") as stream:
            stream.write(data)


def generate_once(folder, script, settings, make):
    """Calls make() to fill `folder` afresh, unless the folder already holds files made with the
    same settings by the same script (the file `script`)."""
    with open(script, "rb") as stream:
        digest = hashlib.sha256(stream.read()).hexdigest()
    stamp = "%s %s\n" % (digest, " ".join("%s=%s" % item for item in settings.items()))
    stamp_path = os.path.join(folder, ".stamp")
    try:
        with open(stamp_path) as stream:
            if stream.read() == stamp:
                return
    except FileNotFoundError:
        pass

    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    make()
    with open(stamp_path, "w") as stream:
        stream.write(stamp)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--total-mb", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()

    def make():
        print("generating %d files, about %d MB, in %s" % (
            arguments.files, arguments.total_mb, arguments.folder), file=sys.stderr)
        make_files(arguments.folder, arguments.files, arguments.total_mb * 1000 * 1000,
            arguments.seed)

    settings = {"files": arguments.files, "total-mb": arguments.total_mb, "seed": arguments.seed}
    generate_once(arguments.folder, __file__, settings, make)
    return 0


if __name__ == "__main__":
    sys.exit(main())
