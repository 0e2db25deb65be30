#!/usr/bin/env python3
"""The store settings driven through the real program against the demo server.

The owner clears the receipt header and picks a logo on the store profile, adds a payment
method with a name and an icon, and creates a branch with opening cash and then a warehouse
for it. After each save the script asks the server's /bootstrap (as the program itself does)
and checks the change is there. Pictures of each step go under <build>/screenshots/e2e as
store_*.png.

Usage: store_settings.py <build folder> <source folder> (see lib/e2e.py)
"""
import json
import os
import struct
import sys
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

SIGNED_OUT = ("/login", "/splash", "/language")


def png_file(path, width=800, height=200):
    """A plain red picture, wider than the logo's 512 px."""
    raw = b"".join(b"\x00" + b"\xcc\x22\x22" * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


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


def bootstrap(origin, token):
    return api_call(origin, "GET", "/bootstrap", token)["data"]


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


def sign_in(run, program, widgets, email, password):
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", email)
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", password)
    run.x("key", "Return")
    try:
        location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    except Failure:
        run.shot("store_00_sign_in_failed")
        raise
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return widgets


def scenario(run):
    origin = run.start_demo_server()
    token = api_call(origin, "POST", "/auth/login", body={"email": "owner@tavlino.test", "password": "owner1234",
                                                          "device_name": "script"})["data"]["token"]
    logo = os.path.join(run.scratch, "logo.png")
    png_file(logo)

    # The file dialog opens in the working folder, where the logo waits: a bare file name is
    # typed, as a full path races the dialog's completer.
    program = run.start_program(api=origin, cwd=run.scratch)
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    widgets = sign_in(run, program, widgets, "owner@tavlino.test", "owner1234")
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 1. The store profile: the header cleared, a logo picked through the system dialog.
    run.click(widgets, "/settings/store")
    widgets = next_with(program, "/settings/store", lambda seen: "field_receipt_header" in seen, "the profile")
    time.sleep(1.0)
    before = set(run.windows())
    run.click(widgets, "logoTile")
    dialog = eventually("the file dialog", lambda: next(iter(set(run.windows()) - before), None))
    time.sleep(1.0)
    run.x("windowfocus", "--sync", dialog)
    run.x("type", "--delay", "120", "logo.png")
    run.shot("store_01a_file_dialog")
    run.x("key", "Return")
    try:
        eventually("the file dialog closing", lambda: dialog not in run.windows())
    except Failure:
        run.shot("store_00_file_dialog_open")
        raise
    time.sleep(1.0)
    run.window()
    # The header sits below the fold: tabbing from the logo tile brings it into view (name,
    # mobile, email, address, tax number, register, the purchases switch, then the header).
    run.x("key", "--delay", "150", *(["Tab"] * 8))
    run.x("key", "--delay", "150", "ctrl+a", "BackSpace")
    run.shot("store_01_profile_logo")
    run.click(widgets, "saveProfile")
    tenant = eventually("the cleared header and the logo in /bootstrap", lambda: (
        lambda t: t if t["settings"].get("receipt_header") == "" and t.get("logo_url") else None)(
            bootstrap(origin, token)["tenant"]))
    with urllib.request.urlopen(tenant["logo_url"], timeout=10) as reply:
        served = reply.read()
    width = struct.unpack(">I", served[16:20])[0]
    if not served.startswith(b"\x89PNG") or width != 512:
        raise Failure(f"the stored logo is not a 512 px PNG (width {width})")
    run.shot("store_02_profile_saved")
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 2. A payment method of the store's own, with a name and an icon.
    run.click(widgets, "/settings/payment-methods")
    widgets = next_with(program, "/settings/payment-methods", lambda seen: "addMethod" in seen, "the editor")
    time.sleep(1.0)
    run.click(widgets, "addMethod")
    widgets = next_with(program, "/settings/payment-methods",
                        lambda seen: any(name.startswith("icon:m_") for name in seen), "the new method")
    time.sleep(0.5)
    run.x("type", "--delay", "180", "Fawry")
    icon = next(name for name in widgets if name.startswith("icon:m_"))
    run.click(widgets, icon)
    widgets = next_with(program, "/settings/payment-methods", lambda seen: "iconTile:qr" in seen, "the icon picker")
    time.sleep(0.5)
    run.shot("store_03_icon_picker")
    run.click(widgets, "iconTile:qr")
    time.sleep(1.0)
    run.shot("store_04_methods")
    run.click(widgets, "saveMethods")

    def custom_method():
        methods = bootstrap(origin, token)["tenant"]["settings"].get("payment_methods", {})
        return next((m for key, m in methods.items() if key.startswith("m_") and m.get("name") == "Fawry"), None)

    method = eventually("the new method in /bootstrap", custom_method)
    if method.get("icon") != "qr" or method.get("enabled") is not True:
        raise Failure(f"the new method was stored as {method}")
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 3. A branch with opening cash, then a warehouse for it.
    run.click(widgets, "/settings/branches")
    widgets = next_with(program, "/settings/branches", lambda seen: "newBranch" in seen, "the branches")
    time.sleep(1.0)
    menus = {name for name in widgets if name.startswith("branchMenu_")}
    run.click(widgets, "newBranch")
    widgets = next_with(program, "/settings/branches", lambda seen: "branchName" in seen, "the branch dialog")
    time.sleep(0.5)
    run.click(widgets, "branchName")
    run.x("type", "--delay", "180", "Maadi")
    run.click(widgets, "branchCash")
    run.x("type", "--delay", "180", "1500")
    run.shot("store_05_branch_dialog")
    run.click(widgets, "branchSave")

    def new_branch():
        session = bootstrap(origin, token)
        branch = next((b for b in session["branches"] if b["name"] == "Maadi"), None)
        box = branch and next((a for a in session["cash_accounts"]
                               if a.get("branch_id") == branch["id"] and a.get("balance") == 1500), None)
        return branch if box else None

    branch = eventually("the new branch and its cash box in /bootstrap", new_branch)
    menu = f"branchMenu_{branch['id']}"
    widgets = next_with(program, "/settings/branches", lambda seen: menu in seen, "the new branch's menu")
    time.sleep(1.0)
    if menu in menus:
        raise Failure("the new branch's menu was there before it was made")
    run.click(widgets, menu)
    time.sleep(0.8)
    run.x("key", "--delay", "200", "Down", "Down", "Return")
    next_with(program, "/settings/branches", lambda seen: "promptField" in seen, "the warehouse question")
    time.sleep(0.5)
    run.x("type", "--delay", "180", "Back room")
    run.x("key", "Return")
    eventually("the new warehouse in /bootstrap", lambda: any(
        w.get("branch_id") == branch["id"] and w.get("name") == "Back room"
        for w in bootstrap(origin, token)["warehouses"]))
    time.sleep(1.5)
    run.shot("store_06_branches")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
