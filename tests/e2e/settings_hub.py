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


def links(widgets):
    return sorted(name for name in widgets if name.startswith("/"))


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
    widgets = run.choose_english(program)

    # 1. The cashier's hub: the links every user has, nothing that manages the store.
    _, _, widgets = run.sign_in(program, widgets, cashier["email"], cashier["password"])
    widgets = open_settings(program, run, widgets)
    run.shot("settings_01_cashier_hub")
    if links(widgets) != EVERYONE:
        raise Failure(f"the cashier's hub links {links(widgets)}, expected {EVERYONE}")
    run.click(widgets, "userMenu")
    run.x("key", "--delay", "150", "Up", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")

    # 2. The owner's hub holds every link.
    _, _, widgets = run.sign_in(program, widgets)
    widgets = open_settings(program, run, widgets)
    run.shot("settings_02_owner_hub")
    for path in ("/settings/store", "/settings/branches", "/settings/audit", "/staff", "/onboarding"):
        if path not in widgets:
            raise Failure(f"the owner's hub lacks {path}; saw {links(widgets)}")

    # 3. A support message, sent and then found in the list.
    widgets = open_link(program, run, widgets, "/settings/support")
    widgets = program.showing("/settings/support", widgets,
                      lambda seen: "newMessage" in seen and any(name.startswith("ticket:") for name in seen),
                      "listed messages with New message")
    before = {name for name in widgets if name.startswith("ticket:")}
    run.click(widgets, "newMessage")
    # Each question is a dialog of its own: type only once the program tells it is there, and
    # slowly: keys the program takes in closer than the shell's scanner gap (60 ms), as it does
    # when they pile up behind a busy moment, read as a barcode scan and leave the field.
    program.next_with("/settings/support", "promptField")
    run.x("type", "--delay", "200", "Scanner beeps twice")
    run.x("key", "Return")
    program.next_with("/settings/support", "promptField")
    run.x("type", "--delay", "200", "Beeps twice on every product.")
    run.x("key", "Return")
    run.shot("settings_03_support_sent")
    # The list reloads after the send and is told again with the new row.
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    listed = set()
    while not listed and time.monotonic() < deadline:
        try:
            _, _, widgets = program.report_at(lambda at: at == "/settings/support", timeout=2.0)
        except Failure:
            continue
        listed = {name for name in widgets if name.startswith("ticket:")} - before
    if not listed:
        raise Failure(f"the new message is not listed; rows {sorted(before)}")
    run.shot("settings_04_support_listed")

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
