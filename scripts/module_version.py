#!/usr/bin/env python3
"""Makes a module's interface version from the headers it shares with the application.

A module (src/modules/<name>) and the application meet through one interface class
(core/modules/<name>_module.h), but what crosses between them is declared elsewhere too: the
text layer a document is finished with and the direct text that layer holds, the pages a
printer is fed, the errors the module throws. A module built from other headers than the
application's would read those with another layout, so the application asks for its modules
by a version made from every header of the tree the two compile alike: the interface header
and every header of the tree that it and the module's code include, and theirs in turn. The
module's own headers (src/modules/), which the application never compiles, are followed but
do not count. Whatever the module's code reads of a type it is given, it reads through a
header it includes, so a type passed by pointer (`class DirectText;` in the text layer) is
counted through the code that reads it.

What counts is the text of those headers as the compiler reads it, less its comments and the
length of its blank runs: a comment, indentation, blanks at the end of a line, a run of blanks
made longer or an empty line leave the version as it was. Any other change gives another
version, one that changes no layout too (a renamed parameter): nothing here can tell, and a
refused module only needs the build it came with. Headers found in none of the roots through
<...> (Qt, the standard library) do not count.

Usage: module_version.py --root <folder> [--root ...] --out <folder> [--depfile <file>]
                         [--source <file> ...] <header>
<header> is the interface header named from a root (core/modules/printers_module.h); each
--source is a file the module compiles, whose includes are followed (the file itself does not
count). A quoted include is looked for beside the file that includes it, then in the roots in
order, as the compiler looks for it on its include path; one found nowhere stops the build
with the file that includes it, since leaving its header out would leave its changes out of
the version. Writes <out>/<header's folder>/<header's name>_version.h
(core/modules/printers_module_version.h, holding kPrintersModuleVersion) only when its text
changes, so that an unchanged version rebuilds nothing; <depfile> gets the files read, for the
build to run this again when one of them changes.
"""
import argparse
import hashlib
import os
import re
import sys

# Where a comment or a literal starts.
SPECIAL = re.compile(r'R"|//|/\*|["\']')
# The modules' own headers: the application never includes them (scripts/check_layers.py).
OWN = "modules/"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.M)


def fail(message):
    sys.stderr.write("module version: " + message + "\n")
    sys.exit(1)


def significant(text):
    """The text as the compiler reads it less what cannot change what it compiles: comments
    and the amount of blank space. Literals stay as written, blanks inside them included;
    lines stay lines, since a preprocessor line ends where its line does."""
    text = text.replace("\r\n", "\n").replace("\\\n", "")
    out = []

    def code(run):
        run = re.sub(r"[ \t\f\v\r]*\n\s*", "\n", run)
        out.append(re.sub(r"[ \t\f\v\r]+", " ", run))

    i, n = 0, len(text)
    pending = []
    while i < n:
        match = SPECIAL.search(text, i)
        if not match:
            pending.append(text[i:])
            break
        at = match.start()
        pending.append(text[i:at])
        token = match.group()
        if token == "//":
            end = text.find("\n", at)
            i = n if end < 0 else end
            pending.append(" ")
            continue
        if token == "/*":
            end = text.find("*/", at + 2)
            i = n if end < 0 else end + 2
            pending.append(" ")
            continue
        if token == 'R"' and not raw_prefix_ends_word(text, at):
            open_paren = text.find("(", at)
            delimiter = text[at + 2:open_paren] if open_paren >= 0 else ""
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if open_paren < 0 or end < 0 else end + len(delimiter) + 2
        elif token == 'R"':
            pending.append("R")
            i = at + 1
            continue
        elif token == "'" and in_number(text, at):
            # A quote inside a number separates its digits (1'000).
            pending.append(token)
            i = at + 1
            continue
        else:
            # A string literal or a character literal, to its closing quote on its line.
            j = at + 1
            while j < n and text[j] != token and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
        code("".join(pending))
        pending.clear()
        out.append(text[at:end])
        i = end
    code("".join(pending))
    return "".join(out).strip()


def in_number(text, i):
    """Whether the quote at `i` stands inside a number (1'000, 0xFF'FF) rather than opening a
    character literal (u'x')."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] == "_"):
        start -= 1
    return start < i and text[start].isdigit()


def raw_prefix_ends_word(text, i):
    """Whether the R at `i` ends a name other than a literal's prefix (u8R, uR, UR, LR)."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] == "_"):
        start -= 1
    return text[start:i] not in ("", "u8", "u", "U", "L")


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        fail(f"{path}: {e.strerror}")


def find(name, folders, roots):
    """The file an include of `name` reads, looked for in `folders` in order (each inside a
    root), and its name from its root; None when none has it."""
    for folder in folders:
        path = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(path):
            root = next(root for root in roots if os.path.commonpath([root, path]) == root)
            return path, os.path.relpath(path, root).replace(os.sep, "/")
    return None


def shared_headers(header, sources, roots, skip):
    """{header name: path} of every header of the tree the module shares with the application
    (see above), and the paths of every file read."""
    start = find(header, roots, roots)
    if not start:
        fail(f"{header} is in none of " + ", ".join(roots))
    shared = {}
    read_files = set()
    waiting = [start] + [(os.path.abspath(source), None) for source in sources]
    while waiting:
        path, name = waiting.pop()
        if path in read_files:
            continue
        read_files.add(path)
        if name is not None and not name.startswith(OWN):
            shared[name] = path
        text = read(path)
        for match in INCLUDE.finditer(significant(text)):
            quoted, angled = match.groups()
            if quoted == skip:
                continue
            if angled:
                found = find(angled, roots, roots)
                if found:
                    waiting.append(found)
                continue
            found = find(quoted, [os.path.dirname(path)] + roots, roots)
            if not found:
                line = text.count("\n", 0, text.find(f'"{quoted}"')) + 1
                fail(f'{path}:{line}: "{quoted}" is in none of ' + ", ".join(roots)
                     + ": the version would leave its changes out")
            waiting.append(found)
    return shared, read_files


def version_of(headers):
    """A number from 1 to 2^31 - 1 that changes with the significant text of any header."""
    digest = hashlib.sha256()
    for name in sorted(headers):
        digest.update(name.encode() + b"\0" + significant(read(headers[name])).encode() + b"\0")
    return int.from_bytes(digest.digest()[:8], "big") % 0x7FFFFFFF + 1


def constant_of(header):
    """kPrintersModuleVersion for core/modules/printers_module.h."""
    stem = os.path.splitext(os.path.basename(header))[0]
    return "k" + "".join(word.capitalize() for word in stem.split("_")) + "Version"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", action="append", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--depfile")
    parser.add_argument("--source", action="append", default=[])
    parser.add_argument("header")
    args = parser.parse_args()
    roots = [os.path.abspath(root) for root in args.root]
    output_name = os.path.splitext(args.header)[0] + "_version.h"
    headers, read_files = shared_headers(args.header, args.source, roots, skip=output_name)
    output = os.path.join(os.path.abspath(args.out), output_name)
    listed = "".join(f"//   {name}\n" for name in sorted(headers))
    write_if_changed(output, f"""// Made by the build (scripts/module_version.py); not to be edited. The interface version of
// {args.header}, from the text of the headers of the tree that its module
// shares with the application:
{listed}#pragma once

inline constexpr int {constant_of(args.header)} = {version_of(headers)};
""")
    if args.depfile:
        escaped = [path.replace(" ", "\\ ") for path in sorted(read_files)]
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write(output.replace(" ", "\\ ") + ": " + " ".join(escaped) + "\n")


if __name__ == "__main__":
    main()
