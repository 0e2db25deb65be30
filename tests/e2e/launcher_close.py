#!/usr/bin/env python3
"""The Linux program with the real application library, on an X server of its own: started from
another folder, it loads data/app.so beside it, reports its first frame, shows its window, and a
close request from the window manager ends it with exit code 0. A picture is saved under
<build>/screenshots/e2e/launcher.png.

Usage: launcher_close.py <build folder>
Exit 0 on success, 77 when the X tools are missing, 1 on failure.
"""
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwindow  # noqa: E402

FIRST_FRAME = "tavlino: first frame"


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    return xvfb, ":" + number


def main():
    build = os.path.abspath(sys.argv[1])
    if not all(shutil.which(t) for t in ("Xvfb", "xdotool", "import", "convert")):
        print("X tools missing: skipped")
        return 77
    xvfb, display = start_xvfb()
    program = None
    try:
        with tempfile.TemporaryDirectory() as scratch:
            home = os.path.join(scratch, "home")
            elsewhere = os.path.join(scratch, "elsewhere")
            os.makedirs(home)
            os.makedirs(elsewhere)
            env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
            env.update(DISPLAY=display, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"), QT_QPA_PLATFORM="xcb",
                       TAVLINO_API_URL="http://127.0.0.1:9", TAVLINO_REPORT_FIRST_FRAME="1")
            program = subprocess.Popen([os.path.join(build, "tavlino"), "an argument"], cwd=elsewhere, env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
            lines = queue.Queue()
            threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in program.stdout], daemon=True).start()
            deadline = time.monotonic() + 60
            seen = []
            while FIRST_FRAME not in seen:
                try:
                    seen.append(lines.get(timeout=max(0.1, deadline - time.monotonic())))
                except queue.Empty:
                    print("FAIL: no first frame; the program said:", seen, "exit", program.poll())
                    return 1
            window = xwindow.find_window(display, "Tavlino", timeout=30)
            if window is None:
                print("FAIL: no window titled Tavlino is shown")
                return 1
            shots = os.path.join(build, "screenshots", "e2e")
            os.makedirs(shots, exist_ok=True)
            time.sleep(1.0)
            xwindow.screenshot(display, os.path.join(shots, "launcher.png"))
            xwindow.ask_to_close(display, window)
            try:
                code = program.wait(timeout=30)
            except subprocess.TimeoutExpired:
                print("FAIL: still running 30 s after the close request")
                return 1
            if code != 0:
                print("FAIL: exit code", code, "; the program said:", seen)
                return 1
            print("first frame, shown, closed with exit code 0")
            return 0
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        xvfb.kill()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
