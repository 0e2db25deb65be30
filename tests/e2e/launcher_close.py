#!/usr/bin/env python3
"""The Linux program with the real application library, on an X server of its own: started from
another folder, it loads data/app.so beside it, reports its first frame, shows its window, and a
close request from the window manager ends it with exit code 0. A picture is saved under
<build>/screenshots/e2e/launcher.png.

Usage: launcher_close.py <build folder> <source folder> (see lib/e2e.py)
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
import xwindow  # noqa: E402
from e2e import Failure  # noqa: E402

FIRST_FRAME = "tavlino: first frame"


def scenario(run):
    elsewhere = os.path.join(run.scratch, "elsewhere")
    os.makedirs(elsewhere)
    program = run.start_program(args=["an argument"], cwd=elsewhere,
                                env={"TAVLINO_REPORT_FIRST_FRAME": "1", "TAVLINO_REPORT_ROUTES": None})
    program.wait_for_line(FIRST_FRAME, timeout=60)
    window = xwindow.find_window(run.display, "Tavlino", timeout=30)
    if window is None:
        raise Failure("no window titled Tavlino is shown")
    time.sleep(1.0)
    xwindow.screenshot(run.display, os.path.join(run.shots, "launcher.png"))
    xwindow.ask_to_close(run.display, window)
    try:
        code = program.process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("still running 30 s after the close request")
    if code != 0:
        raise Failure(f"exit code {code}; the program said: {program.log}")
    print("first frame, shown, closed with exit code 0")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "convert")))
