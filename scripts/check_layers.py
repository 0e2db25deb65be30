#!/usr/bin/env python3
"""Checks that every include in src/ goes down the layers, never up.

From the bottom: core's folders that draw nothing; every features/*/data; the kit
(core/theme, core/widgets, core/window); every features/*/ui; app/; engine/. A file may
include its own layer and the layers below it. The compiler already refuses a widget header
below the kit; this check also catches a screen reaching into app/, or core reaching into a
feature.

Modules (modules/<name>) are libraries the program loads on first use: one builds on core
alone, and nothing outside it includes its files, which the program reaches only through the
interfaces in core/modules. An include from outside would link the module's libraries into the
program's start again.

Feature folders (features/<name>) may lean on each other, but one way only: a feature that
borrows from another is never borrowed from by it, directly or round a longer circle. What
several features share lives below them (the kit, a core folder); a piece one feature lends
another stays with its lender. A circle is refused with the whole graph of features.

One shape of coroutine code is refused everywhere it is scanned: an object made inside the
operand of a `co_await` that owns something, namely a braced temporary (`Awaiter{owner}`, an
argument written `{...}`) or a lambda that captures by value. GCC 12 may destroy such a
temporary twice, which drops a shared reference too many or frees a buffer twice. Make the
awaited call or awaiter before the await and await it by name.

Usage: check_layers.py <src folder> [other folders scanned for the coroutine shape only].
Exit 0 when clean, 1 with one line per upward include, circle of features or coroutine shape.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
KIT = ("core/theme/", "core/widgets/", "core/window/")
NAMES = ["core", "features/*/data", "kit (core/theme, core/widgets, core/window)", "features/*/ui", "app", "engine"]


def layer(path):
    """The layer of a source path relative to src/, or None for what is not ours. A generated
    text catalogue (<folder>/texts.h) takes the layer of the folder of its table."""
    if path.startswith("engine/"):
        return 5
    if path.startswith("app/"):
        return 4
    parts = path.split("/")
    if parts[0] == "features" and len(parts) > 2:
        if parts[2] == "ui":
            return 3
        return 1
    if path.startswith(KIT):
        return 2
    if parts[0] == "core":
        return 0
    return None


def module_of(path):
    """The module folder a source path relative to src/ lies in, or None."""
    parts = path.split("/")
    if parts[0] == "modules" and len(parts) > 2:
        return parts[1]
    return None


def feature_of(path):
    """The feature folder a source path relative to src/ lies in, or None."""
    parts = path.split("/")
    if parts[0] == "features" and len(parts) > 2:
        return parts[1]
    return None


def feature_circles(graph):
    """The circles of the feature graph ({feature: {feature it includes: [where]}}): each
    strongly connected group of two or more features, sorted, found by Tarjan's walk."""
    index, low, on_stack, stack, circles = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                circles.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(circles)


def describe_graph(graph):
    lines = ["the features and what each includes:"]
    for feature in sorted(graph):
        lines.append(f"  {feature} -> {', '.join(sorted(graph[feature])) or '(nothing)'}")
    return lines


def blank_comments_and_strings(text):
    """The text with comments, string and character literals turned to spaces, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == 'R' and text.startswith('R"', i):
            open_end = text.find("(", i)
            delimiter = text[i + 2:open_end]
            end = text.find(")" + delimiter + '"', open_end)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


CLOSERS = {")": "(", "]": "[", "}": "{"}


def matching(text, start):
    """The index after the bracket that closes the one at `start`."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] in "([{":
            depth += 1
        elif text[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def awaited_operand(text, start):
    """The end of the operand of the co_await whose keyword ends at `start`: the first `;`,
    `,` or unmatched closing bracket outside brackets."""
    i, depth = start, 0
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
        elif c in ";," and depth == 0:
            return i
        i += 1
    return i


def owning_temporaries(operand):
    """What the operand of a co_await makes that may own something: (offset, description)."""
    found = []
    i = 0
    while i < len(operand):
        c = operand[i]
        if c == "[":
            before = operand[:i].rstrip()
            if before and (before[-1].isalnum() or before[-1] in "_])"):
                i += 1  # a subscript
                continue
            close = matching(operand, i)
            captures = [part.strip() for part in operand[i + 1:close - 1].split(",") if part.strip()]
            by_value = [part for part in captures if not part.startswith("&") and part not in ("this", "*this")]
            if by_value:
                found.append((i, f"a lambda capturing {', '.join(by_value)} by value"))
            body = operand.find("{", close)
            i = matching(operand, body) if body >= 0 else close
            continue
        if c == "{":
            name = re.search(r"([A-Za-z_][\w:<>]*)\s*$", operand[:i])
            found.append((i, f"a braced temporary {name.group(1) + '{...}' if name else '{...}'}"))
            i = matching(operand, i)
            continue
        i += 1
    return found


def coroutine_faults(root, label_root):
    faults = []
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(folder, name)
            here = os.path.relpath(full, label_root).replace(os.sep, "/")
            with open(full, encoding="utf-8") as f:
                text = blank_comments_and_strings(f.read())
            for match in re.finditer(r"\bco_await\b", text):
                end = awaited_operand(text, match.end())
                operand = text[match.end():end]
                for offset, what in owning_temporaries(operand):
                    line = text.count("\n", 0, match.end() + offset) + 1
                    faults.append(f"{here}:{line}: co_await over {what}; make it before the await "
                                  "(GCC 12 may destroy it twice)")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    root = os.path.abspath(root)
    label_root = os.path.dirname(root)
    shapes = []
    for folder in [root] + [os.path.abspath(extra) for extra in sys.argv[2:]]:
        shapes += coroutine_faults(folder, label_root)
    faults = []
    graph = {}
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(folder, name)
            here = os.path.relpath(full, root).replace(os.sep, "/")
            mine = layer(here)
            mine_module = module_of(here)
            if mine is None and mine_module is None:
                continue
            borrower = feature_of(here)
            if borrower:
                graph.setdefault(borrower, {})
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    lender = feature_of(match.group(1))
                    if borrower and lender and lender != borrower:
                        graph[borrower].setdefault(lender, []).append(f"{here}:{number}")
                    theirs = layer(match.group(1))
                    theirs_module = module_of(match.group(1))
                    if theirs_module and theirs_module != mine_module:
                        faults.append(f"{here}:{number}: includes {match.group(1)} from outside module "
                                      f"{theirs_module}; reach it through core/modules")
                    if mine_module and theirs is not None and theirs > 0:
                        faults.append(f"{here}:{number}: includes {match.group(1)} ({NAMES[theirs]}) "
                                      f"from module {mine_module}, which builds on core alone")
                    if mine is not None and theirs is not None and theirs > mine:
                        faults.append(f"{here}:{number}: includes {match.group(1)} ({NAMES[theirs]}) "
                                      f"from below it ({NAMES[mine]})")
    for fault in sorted(faults):
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) go up the layers; move what is shared below both sides.")
    circles = feature_circles(graph)
    for circle in circles:
        print(f"features include each other in a circle: {' <-> '.join(circle)}")
        for borrower in circle:
            for lender in sorted(graph[borrower]):
                if lender in circle:
                    print(f"  {borrower} -> {lender}: {', '.join(graph[borrower][lender])}")
    if circles:
        print("\n".join(describe_graph(graph)))
        print(f"{len(circles)} circle(s) of features; move what they share below them, or leave a "
              "lent piece with its lender so the borrower alone depends on it.")
    for shape in sorted(shapes):
        print(shape)
    if faults or circles or shapes:
        return 1
    print("every include goes down the layers, the features depend one way and no co_await "
          "makes what it may destroy twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
