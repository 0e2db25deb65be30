#!/usr/bin/env python3
"""Checks that every include in src/ goes down the layers, never up.

From the bottom: core's folders that draw nothing; every features/*/data; the kit
(core/theme, core/widgets, core/window); every features/*/ui; app/; engine/. A file may
include its own layer and the layers below it. The compiler already refuses a widget header
below the kit; this check also catches a screen reaching into app/, or core reaching into a
feature.

Usage: check_layers.py <src folder>. Exit 0 when clean, 1 with one line per upward include.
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


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    root = os.path.abspath(root)
    faults = []
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(folder, name)
            here = os.path.relpath(full, root).replace(os.sep, "/")
            mine = layer(here)
            if mine is None:
                continue
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    theirs = layer(match.group(1))
                    if theirs is not None and theirs > mine:
                        faults.append(f"{here}:{number}: includes {match.group(1)} ({NAMES[theirs]}) "
                                      f"from below it ({NAMES[mine]})")
    for fault in sorted(faults):
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) go up the layers; move what is shared below both sides.")
        return 1
    print("every include goes down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
