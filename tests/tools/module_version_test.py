#!/usr/bin/env python3
"""The modules' interface versions (scripts/module_version.py) on a copy of the tree: the
version the build made is the one these files make, an edit that changes what compiles gives
another, one that changes only comments or blank space leaves it, and a header the scan cannot
find stops it.

Usage: module_version_test.py <source folder> <build folder> <module>=<its sources, by commas>..."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUILD = (os.path.abspath(folder) for folder in sys.argv[1:3])
MODULE_SOURCES = dict(argument.split("=", 1) for argument in sys.argv[3:])
del sys.argv[1:]
SCRIPT = os.path.join(SOURCE, "scripts", "module_version.py")
DOCUMENTS = "core/modules/documents_module.h"
PRINTERS = "core/modules/printers_module.h"
SPREADSHEETS = "core/modules/spreadsheets_module.h"


def version_in(header):
    with open(header, encoding="utf-8") as f:
        return int(re.search(r"Version = (\d+);", f.read()).group(1))


def built_version(interface):
    return version_in(os.path.join(BUILD, "src", "generated", interface.replace(".h", "_version.h")))


class Tree:
    """A copy of the tree's sources, edited and versioned."""

    def __init__(self, folder):
        self.src = os.path.join(folder, "src")
        self.out = os.path.join(folder, "out")
        shutil.copytree(os.path.join(SOURCE, "src"), self.src)

    def edit(self, header, old, new):
        path = os.path.join(self.src, header)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            raise AssertionError(f"{header} no longer holds {old!r}: the case needs new words")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))

    def run(self, interface):
        module = os.path.basename(interface).replace("_module.h", "")
        sources = [os.path.join(self.src, os.path.relpath(source, os.path.join(SOURCE, "src")))
                   for source in MODULE_SOURCES[module].split(",")]
        return subprocess.run([sys.executable, SCRIPT, "--root", self.src, "--out", self.out,
                               *(f"--source={source}" for source in sources), interface],
                              capture_output=True, text=True)

    def version(self, interface):
        done = self.run(interface)
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        return version_in(os.path.join(self.out, interface.replace(".h", "_version.h")))


class ModuleVersion(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = Tree(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def test_the_build_made_the_version_of_the_trees_headers(self):
        for interface in (DOCUMENTS, PRINTERS, SPREADSHEETS):
            self.assertEqual(self.tree.version(interface), built_version(interface), interface)

    def test_an_edit_gives_another_version_where_it_changes_what_compiles(self):
        # (interface, header edited, words, their replacement, whether the version changes)
        cases = [
            # The module header itself: a call added.
            (SPREADSHEETS, SPREADSHEETS, "    virtual QString numberText(const QString &stored) = 0;\n",
             "    virtual QString numberText(const QString &stored) = 0;\n    virtual int rows() = 0;\n", True),
            # A type passed, two includes down.
            (PRINTERS, "core/platform/still_wanted.h", "std::function<bool()>", "bool (*)()", True),
            # A type the text layer passes by pointer, which the module's finishing reads.
            (DOCUMENTS, "core/printing/pdf_direct_text.h", "class DirectText\n{\npublic:\n",
             "class DirectText\n{\npublic:\n    int added = 0;\n", True),
            # An error the module throws, known to its code alone.
            (DOCUMENTS, "core/errors/platform_errors.h", "#pragma once\n", "#pragma once\nstruct Added {};\n", True),
            (PRINTERS, "core/errors/app_exception.h", "#pragma once\n", "#pragma once\nstruct Added {};\n", True),
            # A type only the module's code reaches, two includes down (its workbook writer
            # includes core/utils/money.h, which includes core/utils/json.h).
            (SPREADSHEETS, "core/utils/json.h", "#pragma once\n", "#pragma once\nstruct Added {};\n", True),
            # A default number: code compiled on one side only.
            (DOCUMENTS, "core/printing/pdf_kit.h", "double wordSpacing = 0;", "double wordSpacing = 1;", True),
            # A literal's blanks are its own.
            (PRINTERS, "core/platform/printing.h", 'no printer \\"%1\\" in this build',
             'no printer \\"%1\\"  in this build', True),
            # Comments and blank space.
            (DOCUMENTS, "core/printing/pdf_kit.h", "// The layout kit every printed document is drawn with.",
             "// The layout kit that draws every printed document.", False),
            (DOCUMENTS, "core/printing/pdf_kit.h", "struct PageFormat\n{", "struct PageFormat /* width first */\n{", False),
            (PRINTERS, "core/platform/printing.h", "\n    ", "\n\t\t", False),
            (PRINTERS, "core/printing/raw_spooler.h", ";\n", ";   \n\n\n", False),
            (PRINTERS, "core/platform/printing.h", "#pragma once\n", '#pragma once\n// #include "core/platform/gone.h"\n',
             False),
            # A header of the tree the module does not reach, and one of the module's own.
            (DOCUMENTS, "core/printing/receipt_options.h", "#pragma once\n", "#pragma once\nstruct Unshared {};\n", False),
            (PRINTERS, "modules/printers/system_print_queue.h", "#pragma once\n", "#pragma once\nstruct Unshared {};\n",
             False),
        ]
        for interface, header, old, new, changes in cases:
            with self.subTest(header=header, new=new):
                before = self.tree.version(interface)
                self.tree.edit(header, old, new)
                self.assertEqual(self.tree.version(interface) != before, changes)
                self.tree.edit(header, new, old)

    def test_a_header_newly_included_is_followed(self):
        for include in ('"core/printing/barcodes.h"', "<core/printing/barcodes.h>"):
            with self.subTest(include=include):
                tree = Tree(tempfile.mkdtemp(dir=self.folder.name))
                before = tree.version(DOCUMENTS)
                tree.edit(DOCUMENTS, '#include "core/printing/pdf_kit.h"\n',
                          f'#include "core/printing/pdf_kit.h"\n#include {include}\n')
                with_include = tree.version(DOCUMENTS)
                self.assertNotEqual(with_include, before)
                tree.edit("core/printing/barcodes.h", "#pragma once\n", "#pragma once\nstruct Added {};\n")
                self.assertNotEqual(tree.version(DOCUMENTS), with_include)

    def test_an_include_found_nowhere_stops_the_scan(self):
        self.tree.edit("core/platform/printing.h", "#pragma once\n", '#pragma once\n#include "core/platform/gone.h"\n')
        done = self.tree.run(PRINTERS)
        self.assertEqual(done.returncode, 1)
        self.assertIn("core/platform/printing.h:2: \"core/platform/gone.h\" is in none of", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.tree.out, "core/modules/printers_module_version.h")))

    def test_the_older_interfaces_printers_module_has_another_version(self):
        older = version_in(os.path.join(BUILD, "tests", "older_interface", "core/modules/printers_module_version.h"))
        self.assertNotEqual(older, built_version(PRINTERS))


if __name__ == "__main__":
    unittest.main()
