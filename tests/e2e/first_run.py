#!/usr/bin/env python3
"""A newcomer's first run, driven through the real program on an X server of its own.

Starts Xvfb, the demo server with its seed data and the built program on a fresh home folder,
then works it the way a person would, with real key presses and clicks (xdotool): the splash,
the language screen (English chosen), sign-in as the seeded cashier, the window shell with
exactly the cashier's sections, and sign-out back to the sign-in screen. A picture of the
screen is saved after every step under <build>/screenshots/e2e.

The program tells where it stands on standard output (TAVLINO_REPORT_ROUTES); that is how the
script knows when a screen has arrived and where its controls are.

Usage: first_run.py <build folder> <source folder>
Exit 0 on success, 77 when the X tools are missing, 1 on failure.
"""
import json
import os
import queue
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

STEP_TIMEOUT = 30.0


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number


def wait_for_port(port, deadline):
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.1)
    raise Failure(f"the demo server did not open port {port}")


class Program:
    """The running program and the lines it reports."""

    def __init__(self, command, env):
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, encoding="utf-8", errors="replace")
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.log.append(line.rstrip("\n"))
            self.lines.put(line.rstrip("\n"))

    def report_at(self, wanted):
        """Waits for the report of a location whose path `wanted` accepts; returns
        (location, sections or None, {widget name: (x, y)})."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self.process.poll() is not None:
                raise Failure("never reached the expected screen; the program said:\n  " + "\n  ".join(self.log[-30:]))
            try:
                line = self.lines.get(timeout=remaining)
            except queue.Empty:
                continue
            if not line.startswith("tavlino: at "):
                continue
            location = line[len("tavlino: at "):]
            sections, widgets = None, {}
            # The rest of one report follows at once.
            while True:
                try:
                    more = self.lines.get(timeout=0.5)
                except queue.Empty:
                    break
                if more.startswith("tavlino: sections "):
                    sections = [s for s in more[len("tavlino: sections "):].split("|") if s]
                elif more.startswith("tavlino: widget "):
                    name, x, y = more[len("tavlino: widget "):].split()
                    widgets[name] = (int(x), int(y))
                elif more.startswith("tavlino: at "):
                    self.lines.queue.appendleft(more)
                    break
            if wanted(location.split("?")[0]):
                return location, sections, widgets


def main():
    build, source = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print(f"skipped: needs {tool}")
            return 77
    shots = os.path.join(build, "screenshots", "e2e")
    os.makedirs(shots, exist_ok=True)
    users = json.load(open(os.path.join(source, "tools", "fake_api", "seed", "users.json"), encoding="utf-8"))
    cashier_role = next(r["id"] for r in users["roles"] if r["key"] == "cashier")
    cashier = next(u for u in users["users"] if u["role_id"] == cashier_role and u.get("tenant_id", 1) == 1)

    scratch = tempfile.mkdtemp(prefix="tavlino-e2e-")
    children = []
    try:
        xvfb, display = start_xvfb()
        children.append(xvfb)
        port = free_port()
        server = subprocess.Popen([os.path.join(build, "tavlino-demo-server"), "--port", str(port),
                                   "--data", os.path.join(scratch, "server")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.append(server)
        wait_for_port(port, time.monotonic() + STEP_TIMEOUT)

        home = os.path.join(scratch, "home")
        os.makedirs(home)
        env = dict(os.environ)
        env.update({
            "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "TAVLINO_API_URL": f"http://127.0.0.1:{port}", "TAVLINO_REPORT_ROUTES": "1",
        })
        x_env = dict(os.environ, DISPLAY=display)

        def x(*args):
            subprocess.run(["xdotool", *args], env=x_env, check=True, timeout=STEP_TIMEOUT)

        def shot(name):
            time.sleep(0.4)  # let fades and repaints finish
            subprocess.run(["import", "-display", display, "-window", "root", os.path.join(shots, name + ".png")],
                           check=True, timeout=STEP_TIMEOUT)

        def click(widgets, name):
            if name not in widgets:
                raise Failure(f"no {name} on the screen; saw {sorted(widgets)}")
            px, py = widgets[name]
            x("mousemove", "--sync", str(px), str(py), "click", "1")

        program = Program([os.path.join(build, "tavlino")], env)
        children.append(program.process)

        # 1. Whatever comes first is the splash; a new machine then asks for the language.
        first, _, _ = program.report_at(lambda path: True)
        shot("01_splash")
        if first.split("?")[0] != "/language":
            program.report_at(lambda path: path == "/language")
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "tavlino"], env=x_env,
                                check=True, capture_output=True, text=True, timeout=STEP_TIMEOUT).stdout.split()[0]
        x("windowfocus", "--sync", window)
        shot("02_language")

        # 2. English is the tile just before Continue, which holds the focus: preview, then confirm.
        x("key", "--delay", "100", "shift+Tab", "space")
        shot("03_language_english")
        x("key", "Return")
        _, _, widgets = program.report_at(lambda path: path == "/login")
        shot("04_sign_in")

        # 3. Sign in as the cashier.
        click(widgets, "loginEmail")
        x("type", "--delay", "20", cashier["email"])
        click(widgets, "loginPassword")
        x("type", "--delay", "20", cashier["password"])
        shot("05_sign_in_filled")
        x("key", "Return")
        location, sections, widgets = program.report_at(lambda path: path not in ("/login", "/splash", "/language"))
        shot("06_shell")
        if sections is None:
            raise Failure(f"signed in to {location} outside the window shell")
        # The seeded cashier sells, views sales, products and contacts, records attendance and
        # runs shifts; Home and Settings are open to everyone. No purchases, stock, reports,
        # staff or assistant.
        expected = ["Home", "POS", "Invoices", "Products", "Customers & suppliers", "HR", "Treasury & accounts",
                    "Settings"]
        if sections != expected:
            raise Failure(f"the cashier sees the sections {sections}, expected {expected}")

        # 4. Sign out from the user menu: its last entry.
        click(widgets, "userMenu")
        shot("07_user_menu")
        x("key", "--delay", "150", "Up", "Return")
        program.report_at(lambda path: path == "/login")
        shot("08_signed_out")
        print(f"first run passed; screenshots in {shots}")
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        for child in reversed(children):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
