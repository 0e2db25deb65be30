#!/usr/bin/env python3
"""Compiles the interface text tables into the catalogue classes.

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


def generate(entries, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    h = ["// Generated from the texts.tsv tables; do not edit.", "#pragma once", "",
         "#include <QLocale>", "#include <QString>", "",
         "class AppLocalizations", "{", "public:",
         "    explicit AppLocalizations(QString localeName) : m_localeName(std::move(localeName)) {}",
         "    virtual ~AppLocalizations() = default;",
         "    AppLocalizations(const AppLocalizations &) = delete;",
         "    AppLocalizations &operator=(const AppLocalizations &) = delete;",
         "    // \"en\", \"ar\" or \"ar_SA\".",
         "    const QString &localeName() const { return m_localeName; }",
         "    // The catalogue of a locale: ar with country SA gives standard Arabic, any other ar",
         "    // Egyptian Arabic, anything else English. The instances live for the process.",
         "    static const AppLocalizations &forLocale(const QLocale &locale);",
         "    static bool isSupported(const QLocale &locale);", ""]
    for key, en, ar, ar_sa, ph in entries:
        h.append("    virtual QString %s(%s) const = 0;" % (key, signature(ph)))
    h += ["", "private:", "    QString m_localeName;", "};", ""]

    def klass(name, base, locale, rows, final):
        lines = ["class %s : public %s" % (name, base), "{", "public:"]
        if base == "AppLocalizations":
            lines.append("    %s() : AppLocalizations(QStringLiteral(\"%s\")) {}" % (name, locale))
            lines.append("protected:")
            lines.append("    explicit %s(QString localeName) : AppLocalizations(std::move(localeName)) {}" % name)
            lines.append("public:")
        else:
            lines.append("    %s() : %s(QStringLiteral(\"%s\")) {}" % (name, base, locale))
        for key, text, ph in rows:
            lines.append("    QString %s(%s) const override;" % (key, signature(ph)))
        lines += ["};", ""]
        return lines

    h += klass("AppLocalizationsEn", "AppLocalizations", "en", [(e[0], e[1], e[4]) for e in entries], True)
    h += klass("AppLocalizationsAr", "AppLocalizations", "ar", [(e[0], e[2], e[4]) for e in entries], False)
    h += klass("AppLocalizationsArSa", "AppLocalizationsAr", "ar_SA",
               [(e[0], e[3], e[4]) for e in entries if e[3] is not None], True)

    c = ["// Generated from the texts.tsv tables; do not edit.",
         '#include "core/l10n/app_localizations.h"', "",
         "const AppLocalizations &AppLocalizations::forLocale(const QLocale &locale)", "{",
         "    static const AppLocalizationsEn en;", "    static const AppLocalizationsAr ar;",
         "    static const AppLocalizationsArSa arSa;",
         "    if (locale.language() == QLocale::Arabic)",
         "        return locale.territory() == QLocale::SaudiArabia ? static_cast<const AppLocalizations &>(arSa)",
         "                                                         : static_cast<const AppLocalizations &>(ar);",
         "    return en;", "}", "",
         "bool AppLocalizations::isSupported(const QLocale &locale)", "{",
         "    return locale.language() == QLocale::Arabic || locale.language() == QLocale::English;", "}", ""]
    for cls, idx in (("AppLocalizationsEn", 1), ("AppLocalizationsAr", 2), ("AppLocalizationsArSa", 3)):
        for e in entries:
            text = e[idx]
            if text is None:
                continue
            c.append("QString %s::%s(%s) const" % (cls, e[0], signature(e[4])))
            c.append("{")
            c.append("    return %s;" % expression(text))
            c.append("}")
            c.append("")
    write_if_changed(os.path.join(out_dir, "app_localizations.h"), "\n".join(h) + "\n")
    write_if_changed(os.path.join(out_dir, "app_localizations.cpp"), "\n".join(c) + "\n")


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
    parser.add_argument("--out", required=True)
    parser.add_argument("tables", nargs="*")
    args = parser.parse_args()
    generate(read_tables(args.tables), args.out)


if __name__ == "__main__":
    main()
