#!/usr/bin/env python3
"""The receipt design and the device's printer set up through the real program against the
demo server.

The owner picks the "compact" receipt, turns the customer block off, types a welcome line
with {store} and saves at once (inside the designer's typing delay): /bootstrap holds all
three. On the printing page the owner chooses 58 mm paper and a network printer aimed at a
listener of the script's own on loopback, turns the cash drawer on and presses "Open drawer":
the drawer kick arrives. Pictures of each step go under <build>/screenshots/e2e as
printing_*.png.

Usage: receipt_and_printer.py <build folder> <source folder> (see lib/e2e.py)
"""
import json
import os
import socket
import sys
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

SIGNED_OUT = ("/login", "/splash", "/language")
WELCOME = "Welcome to {store}"


def api_call(origin, method, path, token=None, body=None):
    request = urllib.request.Request(origin + "/backend/api" + path, method=method,
                                     data=None if body is None else json.dumps(body).encode())
    request.add_header("Accept", "application/json")
    if body is not None:
        request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.loads(reply.read())


def eventually(what, test, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = test()
        if found:
            return found
        time.sleep(0.5)
    raise Failure("never saw " + what)


def next_with(program, path, wanted, what):
    """The widgets of the next report of `path` that `wanted` accepts."""
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    while time.monotonic() < deadline:
        try:
            _, _, widgets = program.report_at(lambda at: at == path, timeout=2.0)
        except Failure:
            continue
        if wanted(widgets):
            return widgets
    raise Failure(f"no {what} came up on {path}")


class Listener:
    """A raw receipt printer stand-in: keeps every byte sent to it."""

    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.received = b""
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            with connection:
                while True:
                    data = connection.recv(4096)
                    if not data:
                        break
                    self.received += data


def scenario(run):
    origin = run.start_demo_server()
    token = api_call(origin, "POST", "/auth/login", body={"email": "owner@tavlino.test", "password": "owner1234",
                                                          "device_name": "script"})["data"]["token"]
    printer = Listener()

    program = run.start_program(api=origin)
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    # The login screen may be told again as it settles: only the last positions hold.
    while True:
        try:
            _, _, widgets = program.report_at(lambda path: path == "/login", timeout=1.5)
        except Failure:
            break
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", "owner@tavlino.test")
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", "owner1234")
    run.x("key", "Return")
    try:
        location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    except Failure:
        run.shot("printing_00_sign_in_failed")
        raise
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 1. The receipt design, saved inside the typing delay.
    run.click(widgets, "/settings/receipt-design")
    widgets = next_with(program, "/settings/receipt-design", lambda seen: "receiptTemplate_compact" in seen,
                        "the designer")
    time.sleep(1.0)
    run.click(widgets, "receiptTemplate_compact")
    time.sleep(0.5)
    run.click(widgets, "block_customer")
    time.sleep(0.5)
    run.click(widgets, "greeting")
    run.x("key", "--delay", "150", "ctrl+a", "BackSpace")
    run.x("type", "--delay", "150", WELCOME)
    run.click(widgets, "receiptDesignSave")

    def saved():
        settings = api_call(origin, "GET", "/bootstrap", token)["data"]["tenant"]["settings"]
        blocks = settings.get("receipt_blocks") or {}
        if (settings.get("receipt_template") == "compact" and blocks.get("customer") is False
                and settings.get("receipt_header") == WELCOME):
            return settings
        return None

    try:
        settings = eventually("the design in /bootstrap", saved)
    except Failure:
        run.shot("printing_00_design_not_saved")
        raise
    if len(settings["receipt_blocks"]) != 12:
        raise Failure(f"receipt_blocks holds {sorted(settings['receipt_blocks'])}")
    run.shot("printing_01_receipt_design")
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 2. The printing page: 58 mm, a network printer on loopback, the drawer kicked.
    run.click(widgets, "/settings/printing")
    widgets = next_with(program, "/settings/printing", lambda seen: "mode_network" in seen, "the printing page")
    time.sleep(1.0)
    run.click(widgets, "paperSize")  # the middle segment, 80 mm, is the stored paper
    run.x("key", "Home")
    time.sleep(0.5)
    run.click(widgets, "mode_network")
    # The address field comes into view with the keyboard in it, the drawer's switch below it.
    widgets = next_with(program, "/settings/printing",
                        lambda seen: "printerAddress" in seen and "cashDrawer" in seen, "the address field")
    time.sleep(1.0)
    run.x("type", "--delay", "150", f"127.0.0.1:{printer.port}")
    time.sleep(0.5)
    run.click(widgets, "cashDrawer")
    widgets = next_with(program, "/settings/printing", lambda seen: "openDrawer" in seen, "the drawer button")
    time.sleep(0.5)
    run.shot("printing_02_network")
    run.click(widgets, "openDrawer")
    try:
        eventually("the drawer kick at the printer", lambda: len(printer.received) >= 5)
    except Failure:
        run.shot("printing_00_no_kick")
        raise
    if printer.received[:5] != bytes.fromhex("1b700019fa"):
        raise Failure(f"the printer got {printer.received.hex(' ')}")
    run.shot("printing_03_drawer_opened")
    print("receipt design and printer passed; screenshots in " + run.shots)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
