#!/usr/bin/env python3
"""The layer check on small trees made for each case: what it refuses, what it lets pass, and
that a refusal names the circle and prints the graph of features."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")


def run_check(files, extra=()):
    """Writes {path under the tree: text} and runs the check on its src/ (and any extra
    folders of the tree); returns (exit code, output)."""
    with tempfile.TemporaryDirectory() as tree:
        for path, text in files.items():
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        folders = [os.path.join(tree, "src")] + [os.path.join(tree, e) for e in extra]
        done = subprocess.run([sys.executable, CHECK, *folders], capture_output=True, text=True)
        return done.returncode, done.stdout


def includes(*paths):
    return "".join(f'#include "{p}"\n' for p in paths)


class FeatureCircles(unittest.TestCase):
    def test_a_circle_round_three_features_is_refused_with_the_graph(self):
        code, out = run_check({
            "src/features/contacts/ui/picker.cpp": includes("features/finance/ui/sheet.h"),
            "src/features/finance/data/rules.cpp": includes("features/pos/data/models.h"),
            "src/features/pos/ui/panel.cpp": includes("features/contacts/ui/picker.h"),
            "src/features/products/data/product.h": "",
            "src/features/pos/data/cart.h": includes("features/products/data/product.h"),
        })
        self.assertEqual(code, 1, out)
        self.assertIn("circle: contacts <-> finance <-> pos", out)
        self.assertIn("finance -> pos: features/finance/data/rules.cpp:1", out)
        # The whole graph, the feature outside the circle included.
        self.assertIn("  pos -> contacts, products", out)
        self.assertIn("  products -> (nothing)", out)

    def test_two_features_leaning_on_each_other_are_refused(self):
        code, out = run_check({
            "src/features/hr/ui/routes.cpp": includes("features/staff/ui/profile.h"),
            "src/features/staff/ui/profile.cpp": includes("features/hr/ui/labels.h"),
        })
        self.assertEqual(code, 1, out)
        self.assertIn("circle: hr <-> staff", out)

    def test_one_way_borrowing_and_shared_pieces_below_pass(self):
        code, out = run_check({
            "src/core/widgets/card.h": "",
            "src/features/staff/ui/profile.cpp": includes("features/hr/ui/labels.h", "core/widgets/card.h"),
            "src/features/hr/ui/routes.cpp": includes("core/widgets/card.h", "features/hr/ui/labels.h"),
            "src/features/contacts/ui/page.cpp": includes("features/staff/ui/profile.h"),
        })
        self.assertEqual(code, 0, out)

    def test_an_upward_include_is_still_refused(self):
        code, out = run_check({"src/core/utils/a.cpp": includes("features/pos/ui/panel.h")})
        self.assertEqual(code, 1, out)
        self.assertIn("core/utils/a.cpp:1: includes features/pos/ui/panel.h", out)


class Modules(unittest.TestCase):
    def test_a_module_is_reached_through_core_alone(self):
        code, out = run_check({
            "src/core/printing/pdf_raster.cpp": includes("modules/documents/pdf_pages.h"),
            "src/modules/printers/entry.cpp": includes("modules/documents/pdf_pages.h"),
            "src/modules/documents/entry.cpp": includes("core/widgets/card.h", "features/pos/data/cart.h"),
        })
        self.assertEqual(code, 1, out)
        self.assertIn("core/printing/pdf_raster.cpp:1: includes modules/documents/pdf_pages.h from outside "
                      "module documents", out)
        self.assertIn("modules/printers/entry.cpp:1: includes modules/documents/pdf_pages.h from outside", out)
        self.assertIn("modules/documents/entry.cpp:1: includes core/widgets/card.h (kit", out)
        self.assertIn("modules/documents/entry.cpp:2: includes features/pos/data/cart.h (features/*/data)", out)

    def test_a_module_on_core_and_its_own_files_passes(self):
        code, out = run_check({
            "src/core/modules/documents_module.h": "",
            "src/modules/documents/entry.cpp": includes("core/modules/documents_module.h",
                                                        "modules/documents/pdf_pages.h"),
            "src/modules/documents/pdf_pages.h": "",
        })
        self.assertEqual(code, 0, out)


class CoroutineShape(unittest.TestCase):
    def check_body(self, body, extra=False):
        folder = "tests" if extra else "src"
        return run_check({f"{folder}/core/x.cpp": "QCoro::Task<> f()\n{\n" + body + "\n}\n"},
                         extra=("tests",) if extra else ())

    def test_what_a_co_await_may_destroy_twice_is_refused(self):
        cases = [
            ("co_await Awaiter{owner};", "a braced temporary Awaiter{...}"),
            ("auto r = co_await api.get(path, {{\"page\", 1}});", "a braced temporary {...}"),
            ("co_await send(verb, request, {}, timeout);", "a braced temporary {...}"),
            ("co_await show(ctx, [line, &cart](Route &r) { return make(line, cart); });",
             "a lambda capturing line by value"),
            ("co_return co_await show(ctx, [=](Route &r) -> QWidget * { return nullptr; });",
             "a lambda capturing = by value"),
        ]
        for body, what in cases:
            with self.subTest(body=body):
                code, out = self.check_body(body)
                self.assertEqual(code, 1, out)
                self.assertIn(f"core/x.cpp:3: co_await over {what}", out)

    def test_the_mended_forms_and_look_alikes_pass(self):
        cases = [
            "Awaiter waiting{owner.get()};\nco_await waiting;",
            "QCoro::Task<> t = send(verb, {}, timeout);\nco_await std::move(t);",
            "co_await show(ctx, [&cart, this](Route &r) { return make(cart); });",
            "co_await list[index];",
            "// co_await Awaiter{owner};\nco_await ready();",
            "const char *text = \"co_await Awaiter{owner}\";\nco_await ready();",
            "if (ok) {\n    co_await ready();\n}",
        ]
        for body in cases:
            with self.subTest(body=body):
                code, out = self.check_body(body)
                self.assertEqual(code, 0, out)

    def test_the_tests_folder_is_scanned_too(self):
        code, out = self.check_body("co_await Gate{shared};", extra=True)
        self.assertEqual(code, 1, out)
        self.assertIn("tests/core/x.cpp:3: co_await over a braced temporary Gate{...}", out)


if __name__ == "__main__":
    unittest.main()
