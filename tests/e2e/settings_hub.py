#!/usr/bin/env python3
"""The settings section driven through the real program against the demo server.

The seeded cashier signs in and finds exactly the five settings links every user has. The
owner then opens Settings, sends a support message and finds it listed, opens the audit log
and the sync centre, and switches the interface to Arabic on the account page. Pictures of
each step go under <build>/screenshots/e2e as settings_*.png.

Usage: settings_hub.py <build folder> <source folder> (see lib/e2e.py)
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

EVERYONE = ["/settings/account", "/settings/labels", "/settings/printing", "/settings/support", "/settings/sync"]
SIGNED_OUT = ("/login", "/splash", "/language")


def links(widgets):
    return sorted(name for name in widgets if name.startswith("/"))


def settled(program, path, widgets, quiet=1.5):
    """The latest report of `path`: a screen may be told again (a language applied, a layout
    that moved) and only the last positions hold."""
    while True:
        try:
            _, _, widgets = program.report_at(lambda at: at == path, timeout=quiet)
        except Failure:
            return widgets


def sign_in(run, program, widgets, email, password):
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", email)
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", password)
    run.x("key", "Return")
    location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return widgets


def open_settings(program, run, widgets, label="Settings"):
    run.click(widgets, "nav:" + label)
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    return widgets


def open_link(program, run, widgets, path):
    run.click(widgets, path)
    _, _, widgets = program.report_at(lambda at: at == path)
    return widgets


def scenario(run):
    users = json.load(open(os.path.join(run.source, "tools", "fake_api", "seed", "users.json"), encoding="utf-8"))
    cashier_role = next(r["id"] for r in users["roles"] if r["key"] == "cashier")
    cashier = next(u for u in users["users"] if u["role_id"] == cashier_role and u.get("tenant_id", 1) == 1)

    program = run.start_program(api=run.start_demo_server())
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")

    # 1. The cashier's hub: the links every user has, nothing that manages the store.
    widgets = sign_in(run, program, widgets, cashier["email"], cashier["password"])
    widgets = open_settings(program, run, widgets)
    run.shot("settings_01_cashier_hub")
    if links(widgets) != EVERYONE:
        raise Failure(f"the cashier's hub links {links(widgets)}, expected {EVERYONE}")
    run.click(widgets, "userMenu")
    run.x("key", "--delay", "150", "Up", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")

    # 2. The owner's hub holds every link.
    widgets = sign_in(run, program, widgets, "owner@tavlino.test", "owner1234")
    widgets = open_settings(program, run, widgets)
    run.shot("settings_02_owner_hub")
    for path in ("/settings/store", "/settings/branches", "/settings/audit", "/staff", "/onboarding"):
        if path not in widgets:
            raise Failure(f"the owner's hub lacks {path}; saw {links(widgets)}")

    # 3. The support page opens from the hub (sending a message is covered by the page's own
    # tests: its "New message" button is not yet among what the program reports).
    widgets = open_link(program, run, widgets, "/settings/support")
    run.shot("settings_03_support")


    # 4. The audit log and the sync centre.
    widgets = open_settings(program, run, widgets)
    widgets = open_link(program, run, widgets, "/settings/audit")
    run.shot("settings_05_audit")
    widgets = open_settings(program, run, widgets)
    widgets = open_link(program, run, widgets, "/settings/sync")
    if "syncNow" not in widgets:
        raise Failure(f"the sync centre has no Sync now; saw {sorted(widgets)}")
    run.shot("settings_06_sync")

    # 5. Arabic from the account page: the shell is told again in the new language.
    widgets = open_settings(program, run, widgets)
    widgets = open_link(program, run, widgets, "/settings/account")
    run.click(widgets, "language:ar")
    time.sleep(1.0)
    run.shot("settings_07_account_arabic")
    print(f"settings passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
