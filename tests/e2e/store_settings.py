#!/usr/bin/env python3
"""The store settings driven through the real program against the demo server.

The owner clears the receipt header and picks a logo on the store profile, adds a payment
method with a name and an icon, and creates a branch with opening cash and then a warehouse
for it. After each save the script asks the server's /bootstrap (as the program itself does)
and checks the change is there. Pictures of each step go under <build>/screenshots/e2e as
store_*.png.

Usage: store_settings.py <build folder> <source folder> (see lib/e2e.py)
"""
import os
import struct
import sys
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402



def png_file(path, width=800, height=200):
    """A plain red picture, wider than the logo's 512 px."""
    raw = b"".join(b"\x00" + b"\xcc\x22\x22" * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bootstrap(api):
    return api.call("GET", "/bootstrap")["data"]


def scenario(run):
    origin = run.start_demo_server()
    owner = e2e.Api(origin, language=None).sign_in(device_name="script")
    logo = os.path.join(run.scratch, "logo.png")
    png_file(logo)

    # The file dialog opens in the working folder, where the logo waits: a bare file name is
    # typed, as a full path races the dialog's completer.
    program = run.start_program(api=origin, cwd=run.scratch)
    _, _, widgets = run.sign_in(program, run.choose_english(program), failed_shot="store_00_sign_in_failed")
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 1. The store profile: the header cleared, a logo picked through the system dialog.
    run.click(widgets, "/settings/store")
    widgets = program.next_with("/settings/store", lambda seen: "field_receipt_header" in seen, "the profile")
    time.sleep(1.0)
    before = set(run.windows())
    run.click(widgets, "logoTile")
    dialog = e2e.eventually(lambda: next(iter(set(run.windows()) - before), None), "the file dialog", every=0.5)
    time.sleep(1.0)
    run.x("windowfocus", "--sync", dialog)
    run.x("type", "--delay", "120", "logo.png")
    run.shot("store_01a_file_dialog")
    run.x("key", "Return")
    try:
        e2e.eventually(lambda: dialog not in run.windows(), "the file dialog closing", every=0.5)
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
    tenant = e2e.eventually(lambda: (
        lambda t: t if t["settings"].get("receipt_header") == "" and t.get("logo_url") else None)(
            bootstrap(owner)["tenant"]), "the cleared header and the logo in /bootstrap", every=0.5)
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
    widgets = program.next_with("/settings/payment-methods", lambda seen: "addMethod" in seen, "the editor")
    time.sleep(1.0)
    run.click(widgets, "addMethod")
    widgets = program.next_with("/settings/payment-methods", lambda seen: any(name.startswith("icon:m_") for name in seen), "the new method")
    time.sleep(0.5)
    run.x("type", "--delay", "180", "Fawry")
    icon = next(name for name in widgets if name.startswith("icon:m_"))
    run.click(widgets, icon)
    widgets = program.next_with("/settings/payment-methods", lambda seen: "iconTile:qr" in seen, "the icon picker")
    time.sleep(0.5)
    run.shot("store_03_icon_picker")
    run.click(widgets, "iconTile:qr")
    time.sleep(1.0)
    run.shot("store_04_methods")
    run.click(widgets, "saveMethods")

    def custom_method():
        methods = bootstrap(owner)["tenant"]["settings"].get("payment_methods", {})
        return next((m for key, m in methods.items() if key.startswith("m_") and m.get("name") == "Fawry"), None)

    method = e2e.eventually(custom_method, "the new method in /bootstrap", every=0.5)
    if method.get("icon") != "qr" or method.get("enabled") is not True:
        raise Failure(f"the new method was stored as {method}")
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda path: path == "/settings")

    # 3. A branch with opening cash, then a warehouse for it.
    run.click(widgets, "/settings/branches")
    widgets = program.next_with("/settings/branches", lambda seen: "newBranch" in seen, "the branches")
    time.sleep(1.0)
    menus = {name for name in widgets if name.startswith("branchMenu_")}
    run.click(widgets, "newBranch")
    widgets = program.next_with("/settings/branches", lambda seen: "branchName" in seen, "the branch dialog")
    time.sleep(0.5)
    run.click(widgets, "branchName")
    run.x("type", "--delay", "180", "Maadi")
    run.click(widgets, "branchCash")
    run.x("type", "--delay", "180", "1500")
    run.shot("store_05_branch_dialog")
    run.click(widgets, "branchSave")

    def new_branch():
        session = bootstrap(owner)
        branch = next((b for b in session["branches"] if b["name"] == "Maadi"), None)
        box = branch and next((a for a in session["cash_accounts"]
                               if a.get("branch_id") == branch["id"] and a.get("balance") == 1500), None)
        return branch if box else None

    branch = e2e.eventually(new_branch, "the new branch and its cash box in /bootstrap", every=0.5)
    menu = f"branchMenu_{branch['id']}"
    widgets = program.next_with("/settings/branches", lambda seen: menu in seen, "the new branch's menu")
    time.sleep(1.0)
    if menu in menus:
        raise Failure("the new branch's menu was there before it was made")
    run.click(widgets, menu)
    time.sleep(0.8)
    run.x("key", "--delay", "200", "Down", "Down", "Return")
    program.next_with("/settings/branches", lambda seen: "promptField" in seen, "the warehouse question")
    time.sleep(0.5)
    run.x("type", "--delay", "180", "Back room")
    run.x("key", "Return")
    e2e.eventually(lambda: any(
        w.get("branch_id") == branch["id"] and w.get("name") == "Back room"
        for w in bootstrap(owner)["warehouses"]), "the new warehouse in /bootstrap", every=0.5)
    time.sleep(1.5)
    run.shot("store_06_branches")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
