#!/usr/bin/env python3
"""A newcomer's first run, driven through the real program on an X server of its own.

Starts Xvfb, the demo server with its seed data and the built program on a fresh home folder,
then works it the way a person would, with real key presses and clicks (xdotool): the splash,
the language screen (English chosen), sign-in as the seeded cashier, the window shell with
exactly the cashier's sections, its user menu under the chip, and sign-out back to the
sign-in screen; then Arabic from the sign-in screen, a refused password, the owner's shell in
Arabic and its user menu, again under the chip and inside the window. A picture of the screen
is saved after every step under <build>/screenshots/e2e.

The program tells where it stands on standard output (TAVLINO_REPORT_ROUTES); that is how the
script knows when a screen has arrived and where its controls are. A control is told while it
shows if its screen named it with `ScriptName::set` (core/widgets/script_name.h); a section of
the shell as nav:<label>.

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
    sections, widgets = program.in_shell(location, sections, widgets)
    run.shot("06_shell")
    # The seeded cashier sells, views sales, products and contacts, records attendance and
    # runs shifts; Home and Settings are open to everyone. No purchases, stock, reports,
    # staff or assistant.
    expected = ["Home", "POS", "Invoices", "Products", "Customers & suppliers", "HR", "Treasury & accounts",
                "Settings"]
    if sections != expected:
        raise Failure(f"the cashier sees the sections {sections}, expected {expected}")

    # 4. Sign out from the user menu: its last entry.
    main_window = run.window()
    check_user_menu(run, widgets, main_window, "07_user_menu")
    run.x("key", "--delay", "150", "Up", "Return")
    _, _, english = program.report_at(lambda path: path == "/login")
    run.shot("08_signed_out")

    # 5. Arabic from the sign-in screen's switcher: the form moves to the other half, and the
    # program tells where its controls went.
    program.drain()
    run.click(english, "language:ar")
    _, _, arabic = program.report_at(lambda path: path == "/login")
    run.shot("09_sign_in_arabic")
    x, _, width, _ = run.windows()[main_window]
    middle = x + width // 2
    if not (english["loginEmail"][0] > middle > arabic["loginEmail"][0]):
        raise Failure(f"the e-mail field stayed at {arabic['loginEmail']} after the switch to Arabic "
                      f"(English: {english['loginEmail']}, window middle {middle})")

    # 6. A wrong password, then the right one, as the owner: the shell in Arabic.
    owner = next(u for u in users["users"] if u["email"] == "owner@tavlino.test")
    run.click(arabic, "loginEmail")
    run.x("key", "ctrl+a")
    run.x("type", "--delay", "20", owner["email"])
    run.click(arabic, "loginPassword")
    run.x("key", "ctrl+a")
    run.x("type", "--delay", "20", "not-the-password")
    run.x("key", "Return")
    run.shot("10_wrong_password_arabic")
    run.click(arabic, "loginPassword")
    run.x("key", "ctrl+a")
    run.x("type", "--delay", "20", owner["password"])
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path not in ("/login", "/splash", "/language"))
    run.shot("11_shell_arabic")
    check_user_menu(run, widgets, main_window, "12_user_menu_arabic")
    run.x("key", "Escape")
    print(f"first run passed; screenshots in {run.shots}")


def check_user_menu(run, widgets, main_window, shot):
    """Opens the user menu and checks it lies under the chip and inside the window."""
    before = set(run.windows())
    run.click(widgets, "userMenu")
    run.shot(shot)
    opened = {w: g for w, g in run.windows().items() if w not in before and w != main_window}
    if not opened:
        raise Failure("no menu opened from the user chip")
    # A tooltip of the chip may have come up as well: the menu is the larger.
    mx, my, mw, mh = max(opened.values(), key=lambda g: g[2] * g[3])
    wx, wy, ww, wh = run.windows()[main_window]
    chip_x, chip_y = widgets["userMenu"]
    if not (wx <= mx and mx + mw <= wx + ww and wy <= my and my + mh <= wy + wh):
        raise Failure(f"the user menu ({mx},{my} {mw}x{mh}) runs out of the window ({wx},{wy} {ww}x{wh})")
    if not (mx <= chip_x <= mx + mw) or not (chip_y < my <= chip_y + 48):
        raise Failure(f"the user menu ({mx},{my} {mw}x{mh}) is not under the chip at {chip_x},{chip_y}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
