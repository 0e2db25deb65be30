#!/usr/bin/env python3
"""A newcomer's first run, driven through the real program on an X server of its own.

Starts Xvfb, the demo server with its seed data and the built program on a fresh home folder,
then works it the way a person would, with real key presses and clicks (xdotool): the splash,
the language screen (English chosen), sign-in as the seeded cashier, the window shell with
exactly the cashier's sections, and sign-out back to the sign-in screen. A picture of the
screen is saved after every step under <build>/screenshots/e2e.

The program tells where it stands on standard output (TAVLINO_REPORT_ROUTES); that is how the
script knows when a screen has arrived and where its controls are.

Usage: first_run.py <build folder> <source folder> (see lib/e2e.py)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402


def scenario(run):
    users = json.load(open(os.path.join(run.source, "tools", "fake_api", "seed", "users.json"), encoding="utf-8"))
    cashier_role = next(r["id"] for r in users["roles"] if r["key"] == "cashier")
    cashier = next(u for u in users["users"] if u["role_id"] == cashier_role and u.get("tenant_id", 1) == 1)

    program = run.start_program(api=run.start_demo_server())

    # 1. Whatever comes first is the splash; a new machine then asks for the language.
    first, _, _ = program.report_at(lambda path: True)
    run.shot("01_splash")
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.shot("02_language")

    # 2. English is the tile just before Continue, which holds the focus: preview, then confirm.
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.shot("03_language_english")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    run.shot("04_sign_in")

    # 3. Sign in as the cashier.
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", cashier["email"])
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", cashier["password"])
    run.shot("05_sign_in_filled")
    run.x("key", "Return")
    location, sections, widgets = program.report_at(lambda path: path not in ("/login", "/splash", "/language"))
    run.shot("06_shell")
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
    run.click(widgets, "userMenu")
    run.shot("07_user_menu")
    run.x("key", "--delay", "150", "Up", "Return")
    program.report_at(lambda path: path == "/login")
    run.shot("08_signed_out")
    print(f"first run passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
