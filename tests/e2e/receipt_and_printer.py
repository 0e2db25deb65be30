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
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

WELCOME = "Welcome to {store}"


def scenario(run):
    origin = run.start_demo_server()
    api = e2e.Api(origin, language=None).sign_in(device_name="script")
    printer = e2e.RawPrinter()

    program = run.start_program(api=origin)
    # The login screen may be told again as it settles: only the last positions hold.
    widgets = program.settled("/login", widgets=run.choose_english(program))
    _, _, widgets = run.sign_in(program, widgets, failed_shot="printing_00_sign_in_failed")
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 1. The receipt design, saved inside the typing delay.
    run.click(widgets, "/settings/receipt-design")
    widgets = program.next_with("/settings/receipt-design", "receiptTemplate_compact", "the designer")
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
        settings = api.call("GET", "/bootstrap")["data"]["tenant"]["settings"]
        blocks = settings.get("receipt_blocks") or {}
        if (settings.get("receipt_template") == "compact" and blocks.get("customer") is False
                and settings.get("receipt_header") == WELCOME):
            return settings
        return None

    try:
        settings = e2e.eventually(saved, "the design in /bootstrap")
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
    widgets = program.next_with("/settings/printing", "mode_network", "the printing page")
    time.sleep(1.0)
    run.click(widgets, "paperSize")  # the middle segment, 80 mm, is the stored paper
    run.x("key", "Home")
    time.sleep(0.5)
    run.click(widgets, "mode_network")
    # The address field comes into view with the keyboard in it, the drawer's switch below it.
    widgets = program.next_with("/settings/printing", lambda seen: "printerAddress" in seen and "cashDrawer" in seen,
                                "the address field")
    time.sleep(1.0)
    run.x("type", "--delay", "150", f"127.0.0.1:{printer.port}")
    time.sleep(0.5)
    run.click(widgets, "cashDrawer")
    widgets = program.next_with("/settings/printing", "openDrawer", "the drawer button")
    time.sleep(0.5)
    run.shot("printing_02_network")
    run.click(widgets, "openDrawer")
    try:
        e2e.eventually(lambda: len(printer.received()) >= 5, "the drawer kick at the printer")
    except Failure:
        run.shot("printing_00_no_kick")
        raise
    if printer.received()[:5] != bytes.fromhex("1b700019fa"):
        raise Failure(f"the printer got {printer.received().hex(' ')}")
    run.shot("printing_03_drawer_opened")
    print("receipt design and printer passed; screenshots in " + run.shots)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
