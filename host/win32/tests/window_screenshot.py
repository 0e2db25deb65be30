#!/usr/bin/env python3
"""The Windows program under Wine on the X server of scripts/test: shown on the stand-in
engine's first frame, its view (painted in the stand-in's colour) fills the window, a picture is
saved, and a close request from the window manager ends it with exit code 0.

Usage: window_screenshot.py <tavlino.exe> <wine prefix> <screenshot folder>
Exit 0 on success, 77 without an X server or its tools, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "e2e", "lib"))
import xwindow  # noqa: E402

VIEW_COLOUR = (15, 118, 110)


def main():
    program, prefix, shots = sys.argv[1:4]
    display = os.environ.get("DISPLAY")
    if not display or not all(shutil.which(t) for t in ("xdotool", "import", "convert")):
        print("no X server or X tools: skipped")
        return 77
    os.makedirs(shots, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "engine.log")
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                   TAVLINO_STANDIN_LOG="Z:" + log.replace("/", "\\"))
        env.pop("TAVLINO_STANDIN_CLOSE", None)
        process = subprocess.Popen(["/usr/lib/wine/wine64", program, "--from", "screenshot"], env=env, cwd=scratch)
        try:
            window = xwindow.find_window(display, "Tavlino", timeout=60)
            if window is None:
                print("FAIL: no window titled Tavlino appeared")
                return 1
            x, y, width, height = xwindow.geometry(display, window)
            picture = os.path.join(shots, "wine_window.png")
            colour = None
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and colour != VIEW_COLOUR:
                time.sleep(0.3)
                xwindow.screenshot(display, picture)
                colour = xwindow.pixel(picture, x + width // 2, y + height // 2)
            print(f"window {width}x{height} at ({x},{y}); centre {colour}; picture {picture}")
            if colour != VIEW_COLOUR:
                print(f"FAIL: the window's centre is {colour}, not the view's {VIEW_COLOUR}")
                return 1
            # The window manager sized the window: the view follows it to the client area's corners
            # (inside the system's sizing border).
            inset = 16
            screen_width, screen_height = xwindow.screen_size(display)
            right = min(x + width, screen_width) - inset
            bottom = min(y + height, screen_height) - inset
            for corner in [(x + inset, y + inset), (right, y + inset), (x + inset, bottom), (right, bottom)]:
                if xwindow.pixel(picture, *corner) != VIEW_COLOUR:
                    print(f"FAIL: the view does not reach {corner}: {xwindow.pixel(picture, *corner)}")
                    return 1
            with open(log, encoding="utf-8") as f:
                lines = f.read().splitlines()
            if "after_next_frame top_level=shown" not in lines or "first_paint top_level=hidden" not in lines:
                print("FAIL: not shown on the first frame:", lines)
                return 1
            xwindow.ask_to_close(display, window)
            code = process.wait(timeout=30)
            with open(log, encoding="utf-8") as f:
                lines = f.read().splitlines()
            if code != 0 or lines[-1] != "destroy_view_controller":
                print(f"FAIL: closed with exit code {code}; log ends {lines[-3:]}")
                return 1
            return 0
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


if __name__ == "__main__":
    sys.exit(main())
