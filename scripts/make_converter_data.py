#!/usr/bin/env python3
"""Writes document/codepages/BuiltInConverterPackage.inc: ICU converter data for the code pages
whose converters the program brings along, because ICU as Debian builds it has none of them.

Each code page's mapping comes from Python's own codec of it, is written as an ICU mapping
table (.ucm) and built with ICU's makeconv; icupkg packs the converters into one package of
ICU data, which the program hands to ICU at run time (udata_setAppData) and opens its
converters from (ucnv_openPackage), so that they convert exactly as ICU's own do. Needs
makeconv and icupkg (Debian package icu-devtools); run it again only to change the list.

Usage: scripts/make_converter_data.py
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "document", "codepages", "BuiltInConverterPackage.inc")

# The package's name, which ICU finds its items under: BuiltInConverters.cpp opens it by this
# name. No "-": ICU takes that for the separator of a tree of data.
PACKAGE = "plenmorconverters"

# The converter's name in the package, and Python's codec of the same code page.
CONVERTERS = [
    ("iso-8859_16-2001", "iso8859_16"),
]


def mapping_table(name, codec):
    """An ICU mapping table of a single-byte code page that maps every byte."""
    lines = [
        '<code_set_name> "%s"' % name,
        '<char_name_mask> "AXXXX"',
        "<mb_cur_max> 1",
        "<mb_cur_min> 1",
        '<uconv_class> "SBCS"',
        "<subchar> \\x1A",
        "CHARMAP",
    ]
    for byte in range(256):
        character = bytes((byte,)).decode(codec)
        lines.append("<U%04X> \\x%02X |0" % (ord(character), byte))
    lines.append("END CHARMAP")
    return "\n".join(lines) + "\n"


def build_package(folder):
    names = []
    for name, codec in CONVERTERS:
        with open(os.path.join(folder, name + ".ucm"), "w") as table:
            table.write(mapping_table(name, codec))
        subprocess.run(["makeconv", "-d", folder, os.path.join(folder, name + ".ucm")],
                       check=True)
        names.append(name + ".cnv")
    with open(os.path.join(folder, "list.txt"), "w") as listing:
        listing.write("\n".join(names) + "\n")
    package = os.path.join(folder, PACKAGE + ".dat")
    subprocess.run(["icupkg", "-tl", "-s", folder, "-a", os.path.join(folder, "list.txt"),
                    "new", package], check=True)
    with open(package, "rb") as data:
        return data.read()


def main():
    with tempfile.TemporaryDirectory() as folder:
        package = build_package(folder)
    rows = []
    for start in range(0, len(package), 16):
        rows.append("    " + ", ".join("0x%02X" % byte for byte in package[start:start + 16]) + ",")
    with open(OUTPUT, "w") as out:
        out.write("// Written by scripts/make_converter_data.py: ICU converter data of %s.\n"
                  % ", ".join(name for name, _ in CONVERTERS))
        out.write("{\n" + "\n".join(rows) + "\n}\n")
    print("wrote %s (%d bytes of data)" % (os.path.relpath(OUTPUT), len(package)))


if __name__ == "__main__":
    sys.exit(main())
