#!/usr/bin/env python3
"""Compiles one interface text table into its catalogue class.

Each table becomes a class of its own, named after its folder (features/auth/ui/texts.tsv
gives AuthTexts in features/auth/ui/texts.h), so that a new text rebuilds only the files that
read that table.

Each table is a UTF-8 file of tab-separated lines: key, English, Egyptian Arabic and,
optionally, standard Arabic. Blank lines and lines starting with '#' are skipped.
Escapes: \\n (new line), \\t (tab), \\\\ (back slash). Placeholders are written {name} (a text
argument) or {name:int} (a whole number). A standard-Arabic column left empty inherits the
Egyptian wording. Any fault (a missing wording, a duplicate key, placeholders that differ
between languages) fails the build with the file and line.
"""
import argparse
import os
import re
import sys

KEY_RE = re.compile(r"^[a-z][A-Za-z0-9]*$")
PH_RE = re.compile(r"\{([a-zA-Z][A-Za-z0-9]*)(?::(int))?\}")
CPP_RESERVED = {"delete", "default", "new", "return", "switch", "case", "class", "this",
                "private", "public", "protected", "operator", "template", "typename",
                "union", "volatile", "register", "continue", "break", "do", "for", "if",
                "else", "while", "namespace", "using", "true", "false", "and", "or", "not",
                "xor", "export", "import", "module", "char", "int", "long", "short", "float",
                "double", "bool", "void", "auto", "const", "static", "virtual", "friend",
                "inline", "explicit", "extern", "goto", "signed", "unsigned", "struct",
                "enum", "sizeof", "try", "catch", "throw", "typedef", "mutable", "asm",
                "localeName"}


def fail(msg):
    sys.stderr.write("texts: " + msg + "\n")
    sys.exit(1)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\"}.get(n, "\\" + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def placeholders(text):
    return {(m.group(1), m.group(2) or "text") for m in PH_RE.finditer(text)}


def cpp_string(text):
    data = text.encode("utf-8")
    out = []
    for b in data:
        if b == 0x5C:
            out.append("\\\\")
        elif b == 0x22:
            out.append('\\"')
        elif b == 0x0A:
            out.append("\\n")
        elif b == 0x09:
            out.append("\\t")
        elif 0x20 <= b < 0x7F and b != 0x3F:  # '?' escaped to avoid trigraph warnings
            out.append(chr(b))
        else:
            out.append("\\x%02x\"\"" % b)
    return '"' + "".join(out) + '"'


def expression(text):
    """A C++ expression building the wording, with arguments spliced in."""
    parts, pos = [], 0
    for m in PH_RE.finditer(text):
        if m.start() > pos:
            parts.append("QString::fromUtf8(%s)" % cpp_string(text[pos:m.start()]))
        name, kind = m.group(1), m.group(2)
        parts.append("QString::number(%s)" % name if kind == "int" else "QString(%s)" % name)
        pos = m.end()
    if pos < len(text) or not parts:
        parts.append("QString::fromUtf8(%s)" % cpp_string(text[pos:]))
    return " + ".join(parts)


def read_tables(paths):
    entries, seen = [], {}
    for path in sorted(paths):
        with open(path, encoding="utf-8") as f:
            for lineno, raw in enumerate(f, 1):
                line = raw.rstrip("\n").rstrip("\r")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                cols = line.split("\t")
                where = "%s:%d" % (path, lineno)
                if len(cols) < 3 or len(cols) > 4:
                    fail("%s: expected 3 or 4 tab-separated columns, found %d" % (where, len(cols)))
                key = cols[0].strip()
                if not KEY_RE.match(key) or key in CPP_RESERVED:
                    fail("%s: '%s' is not a usable member name" % (where, key))
                if key in seen:
                    fail("%s: key '%s' already defined at %s" % (where, key, seen[key]))
                en, ar = unescape(cols[1]), unescape(cols[2])
                ar_sa = unescape(cols[3]) if len(cols) == 4 and cols[3] != "" else None
                if not en.strip():
                    fail("%s: '%s' has no English wording" % (where, key))
                if not ar.strip():
                    fail("%s: '%s' has no Egyptian Arabic wording" % (where, key))
                ph = placeholders(en)
                for label, text in (("Egyptian Arabic", ar), ("standard Arabic", ar_sa)):
                    if text is not None and placeholders(text) != ph:
                        fail("%s: '%s' %s placeholders differ from English" % (where, key, label))
                names = [n for n, _ in ph]
                if len(set(names)) != len(names):
                    fail("%s: '%s' uses one placeholder name with two kinds" % (where, key))
                seen[key] = where
                entries.append((key, en, ar, ar_sa, sorted(ph, key=lambda p: en.index("{" + p[0]))))
    entries.sort(key=lambda e: e[0])
    return entries


def signature(ph):
    return ", ".join(("qint64 %s" if kind == "int" else "const QString &%s") % name for name, kind in ph)


SKIPPED_FOLDERS = {"core", "features", "app", "ui", "data"}


def class_name(rel_dir):
    """The catalogue class of a table: its folder without the layer words, as AuthTexts for
    features/auth/ui."""
    words = [w for w in rel_dir.replace("\\", "/").split("/") if w and w not in SKIPPED_FOLDERS]
    return "".join(w[:1].upper() + w[1:] for w in words) + "Texts"


def check_unique_class(root, rel_dir):
    """Two tables whose folders differ only in the words the name leaves out (a feature's data/
    and ui/) would define one class twice; the build stops and names both."""
    name = class_name(rel_dir)
    for folder, _, files in os.walk(root):
        if "texts.tsv" not in files:
            continue
        other = os.path.relpath(folder, root).replace(os.sep, "/")
        if other != rel_dir and class_name(other) == name:
            fail("%s/texts.tsv and %s/texts.tsv would both become %s: keep one table for them"
                 % (rel_dir, other, name))


def generate(entries, table, rel_dir, out_dir):
    name = class_name(rel_dir)
    header = "%s/texts.h" % rel_dir
    source = "%s/%s" % (rel_dir, os.path.basename(table))
    h = ["// Generated from %s; do not edit." % source, "#pragma once", "",
         '#include "core/l10n/app_localizations.h"', "",
         "#include <QString>", "",
         "class %s" % name, "{", "public:",
         "    explicit %s(const AppLocalizations &l10n) : m_language(l10n.language()) {}" % name, ""]
    for key, en, ar, ar_sa, ph in entries:
        h.append("    QString %s(%s) const;" % (key, signature(ph)))
    h += ["", "private:", "    AppLocalizations::Language m_language;", "};", ""]

    c = ["// Generated from %s; do not edit." % source, '#include "%s"' % header, "",
         "// A standard-Arabic wording left out of the table is the Egyptian one."]
    for key, en, ar, ar_sa, ph in entries:
        c.append("QString %s::%s(%s) const" % (name, key, signature(ph)))
        c.append("{")
        c.append("    if (m_language == AppLocalizations::Language::English)")
        c.append("        return %s;" % expression(en))
        if ar_sa is not None:
            c.append("    if (m_language == AppLocalizations::Language::StandardArabic)")
            c.append("        return %s;" % expression(ar_sa))
        c.append("    return %s;" % expression(ar))
        c.append("}")
        c.append("")
    folder = os.path.join(out_dir, rel_dir)
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, "texts.h"), "\n".join(h) + "\n")
    write_if_changed(os.path.join(folder, "texts.cpp"), "\n".join(c) + "\n")


def write_if_changed(path, content):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                os.utime(path)
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the source folder the table paths are taken from")
    parser.add_argument("--out", required=True, help="the folder of generated sources")
    parser.add_argument("table")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    rel_dir = os.path.relpath(os.path.dirname(os.path.abspath(args.table)), root).replace(os.sep, "/")
    check_unique_class(root, rel_dir)
    generate(read_tables([args.table]), args.table, rel_dir, args.out)


if __name__ == "__main__":
    main()
