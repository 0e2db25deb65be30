#!/usr/bin/env python3
"""From each settings page to the invoices, on a real X server: what the window shows after the
move must be what it shows once it is painted afresh. A page left half-painted over another
(stale pixels of the settings page in the invoices) shows as a difference between the picture
taken on arrival and the one taken after a resize forces every widget to paint again. The
offscreen platform paints into one backing store and never showed it; the real screen did.
Pictures go under <build>/screenshots/e2e as repaint_*.png (kept only for a failing move).

Usage: settings_repaint.py <build folder> <source folder> (see lib/e2e.py)
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

# Pixels that may differ between two paintings of one screen (the caret, a glyph's rounding).
ALLOWED = 40
# The section's card, right of the navigation rail and under the title bar: the rail lays its
# groups out again on a resize, which is a move, not a stale paint.
RAIL = 300
TITLE_BAR = 60


def differing(first, second, area):
    """How many pixels differ in `area` (x, y, width, height) between two pictures, by ImageMagick."""
    x, y, width, height = area
    crop = f"{width}x{height}+{x}+{y}"
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "4%", first + "[" + crop + "]", second + "[" + crop + "]",
                           "null:"],
                          capture_output=True, text=True, timeout=e2e.STEP_TIMEOUT)
    try:
        return int(float(done.stderr.split()[0]))
    except (ValueError, IndexError):
        raise Failure(f"compare could not read {first} and {second}: {done.stderr.strip()}")


def settled_shot(run, name, area):
    """The window's picture once it stops changing: the list's rows and the section's fade arrive
    after the location does, and on a loaded machine a picture taken at once would catch them on
    the way. Stale pixels do not move, so a settled picture still shows them."""
    path = os.path.join(run.shots, name + ".png")
    run.shot(name)
    for _ in range(40):
        time.sleep(0.25)
        run.shot(name + "_next")
        following = os.path.join(run.shots, name + "_next.png")
        if differing(path, following, area) <= ALLOWED:
            os.remove(following)
            return path
        os.replace(following, path)
    raise Failure(f"the window kept changing for 10 s: {name}")


def scenario(run):
    program = run.start_program(api=run.start_demo_server())
    widgets = run.choose_english(program)
    _, _, widgets = run.sign_in(program, widgets)
    window = run.window()
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    pages = sorted(name for name in widgets if name.startswith("/settings/"))
    if not pages:
        raise Failure(f"the settings hub links no page; saw {sorted(widgets)}")
    stale = []
    for page in pages:
        run.click(widgets, page)
        _, _, widgets = program.report_at(lambda at, page=page: at == page)
        time.sleep(0.6)
        run.click(widgets, "nav:Invoices")
        _, _, widgets = program.report_at(lambda at: at.startswith("/invoices"))
        name = "repaint_" + page.strip("/").replace("/", "_")
        x, y, width, height = run.windows()[window]
        card = (x + RAIL, y + TITLE_BAR, width - RAIL, height - TITLE_BAR)
        shown = settled_shot(run, name + "_shown", card)
        # A resize and back makes every widget paint again, as a person's would.
        run.x("windowsize", "--sync", window, str(width + 40), str(height))
        time.sleep(0.3)
        run.x("windowsize", "--sync", window, str(width), str(height))
        fresh = settled_shot(run, name + "_fresh", card)
        count = differing(shown, fresh, card)
        if count > ALLOWED:
            stale.append(f"{page} -> /invoices: {count} pixels")
        else:
            os.remove(shown)
            os.remove(fresh)
        run.click(widgets, "nav:Settings")
        _, _, widgets = program.report_at(lambda path: path == "/settings")
    if stale:
        raise Failure("left half-painted: " + "; ".join(stale))
    print(f"settings to invoices repaint passed over {len(pages)} pages")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "compare")))
