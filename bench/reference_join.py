#!/usr/bin/env python3
"""Joins files by the add rule, written independently of the C++ code, to check plenmor-join.

Each file is read whole and cut at its first NUL byte; its line breaks are normalised to CR LF
(a lead byte takes the byte after it, whatever it is); the first non-empty text becomes the
document, and every later file's lines are appended: each followed by CR LF after a document
that ends with CR LF, else each preceded by CR LF.
"""

import re
import sys

CRLF = b"\r\n"


def line_pattern(lead):
    """A run of characters up to and including one line break. `lead` is a byte class such as
    rb"\\x81-\\xfe", or b"" for a code page without lead bytes."""
    if lead:
        units = rb"[^\r\n%s]++|[%s][^\x00]|[%s](?=\x00)" % (lead, lead, lead)
    else:
        units = rb"[^\r\n]++"
    # Possessive: the run never gives back a byte, so a CR or LF inside a character is never
    # taken for a break.
    return re.compile(rb"((?:%s)*+)(?:\r\n|\r|\n)" % units)


def normalise(data, pattern):
    data = data.split(b"\0", 1)[0]
    # A NUL then CR LF at the end makes the last run end in a break, so that every match starts
    # where the one before it ended; they are taken off again afterwards.
    return pattern.sub(rb"\1\r\n", data + b"\0\r\n")[:-3]


def lines_of(text):
    if not text:
        return []
    lines = text.split(CRLF)
    if text.endswith(CRLF):
        lines.pop()
    return lines


def add(document, text):
    if not document:
        document += text
        return
    lines = lines_of(text)
    if document.endswith(CRLF):
        document += b"".join([line + CRLF for line in lines])
    else:
        document += b"".join([CRLF + line for line in lines])


def join(names, pattern):
    document = bytearray()
    for name in names:
        with open(name, "rb") as stream:
            add(document, normalise(stream.read(), pattern))
    return document


def self_test():
    gbk = line_pattern(rb"\x81-\xfe")
    plain = line_pattern(b"")
    cases = [
        (gbk, b"a\nb\rc\r\nd\n\re\r\r\nf", b"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\nf"),
        (gbk, b"\x81\na\n", b"\x81\na\r\n"),
        (gbk, b"\x81\r\n", b"\x81\r\r\n"),
        (gbk, b"\x81\x81\n\x81\x81\x81\n", b"\x81\x81\r\n\x81\x81\x81\n"),
        (gbk, b"a\x81", b"a\x81"),
        (gbk, b"a\x81\0\n", b"a\x81"),
        (gbk, b"a\r", b"a\r\n"),
        (plain, b"\x81\n", b"\x81\r\n"),
    ]
    for pattern, data, expected in cases:
        assert normalise(data, pattern) == expected, (data, normalise(data, pattern))
    for first, second, expected in [
        (b"x\r\n", b"a\r\n\r\nb", b"x\r\na\r\n\r\nb\r\n"),
        (b"x", b"a\r\n\r\nb\r\n", b"x\r\na\r\n\r\nb"),
        (b"x", b"", b"x"),
    ]:
        document = bytearray(first)
        add(document, second)
        assert document == expected, (first, second, document)


def main():
    if len(sys.argv) < 3:
        print("usage: reference_join.py OUTPUT FILE...", file=sys.stderr)
        return 2
    self_test()
    document = join(sys.argv[2:], line_pattern(rb"\x81-\xfe"))
    with open(sys.argv[1], "wb") as stream:
        stream.write(document)
    return 0


if __name__ == "__main__":
    sys.exit(main())
