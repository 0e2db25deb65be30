#!/usr/bin/env python3
"""Customers driven through the real program against the demo server.

openpyxl writes a shop's customer list under the template's English titles; the owner imports it
from the contacts menu through the system file dialog. Then a new customer with a previous
balance and a photo (a PNG the script writes, picked in the file dialog) is saved from the form,
pays part of it and then the rest through the list's panel, opens its profile and, on the
statement tab, exports this month's statement (read by openpyxl: the opening row, the payments
oldest first, the closing row), shares the A4 document (read by pdftotext) and prints it to the
office's PDF printer, a print server of the script's own: the program prints a picture of the
page, which is set against the shared document. The server's side is read over its REST
interface: each imported row once, the photo, both payments. Pictures go under
<build>/screenshots/e2e as contacts_*.png.

Usage: contacts.py <build folder> <source folder> (see lib/e2e.py)
"""
import glob
import json
import os
import random
import re
import struct
import subprocess
import sys
import time
import urllib.parse
import urllib.request
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

ROWS = 40
PREFIX = "Imported customer"
OPENING = 750
FIRST_PAYMENT = 300
# Debian's python3 carries openpyxl (the one on PATH may not).
WRITE_BOOK = """
import sys, openpyxl
rows, prefix = int(sys.argv[2]), sys.argv[3]
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["Name", "Mobile", "Email", "Address", "Tax number", "Opening balance", "Notes"])
for i in range(1, rows + 1):
    sheet.append([f"{prefix} {i:03d}", f"0109{i:07d}", None, f"{i} Nile Street", None, i * 10, None])
book.save(sys.argv[1])
"""
# How much of the ink of two one-page PDFs lies in the same places (pdftoppm at 50 dpi): 1 for
# the same page, little for another document.
SAME_INK = """
import subprocess, sys, io
from PIL import Image
def ink(path):
    png = subprocess.run(["pdftoppm", "-r", "50", "-gray", "-png", "-f", "1", "-l", "1", path], capture_output=True,
                         check=True).stdout
    image = Image.open(io.BytesIO(png)).convert("L")
    return {(x, y) for y in range(image.height) for x in range(image.width) if image.getpixel((x, y)) < 160}
a, b = ink(sys.argv[1]), ink(sys.argv[2])
print(len(a & b) / max(1, len(a | b)))
"""
READ_BOOK = """
import sys, json, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([[c if c is None or isinstance(c, (int, float, str)) else str(c) for c in row]
                  for row in sheet.iter_rows(values_only=True)]))
"""


def write_png(path, size=96):
    """A picture of two colours, as a phone's camera would hand over a photo."""
    rows = b"".join(b"\0" + b"".join(bytes((200, 60, 40) if x < size // 2 else (30, 90, 200)) for x in range(size))
                    for _ in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def contacts_named(api, search):
    rows, page = [], 1
    while True:
        reply = api.call("GET", f"/contacts?type=customer&search={urllib.parse.quote(search)}&per_page=100&page={page}")
        rows += [row for row in reply["data"] if str(row.get("name", "")).startswith(search)]
        if page >= int((reply.get("meta") or {}).get("last_page", 1)):
            return rows
        page += 1


def pick_in_dialog(run, before, name, shot, program=None):
    """Types `name` into the system file dialog that opened after `before` and takes it."""
    try:
        dialog = e2e.eventually(lambda: next(iter(set(run.windows()) - before), None), "the file dialog", every=0.5)
    except Failure:
        run.shot(shot + "_never_opened")
        if program:
            print("\n".join(program.log[-15:]))
        raise
    time.sleep(1.0)
    run.x("windowfocus", "--sync", dialog)
    if name:
        run.x("type", "--delay", "120", name)
    run.shot(shot)
    run.x("key", "Return")
    try:
        e2e.eventually(lambda: dialog not in run.windows(), "the file dialog closing", every=0.5)
    except Failure:
        run.shot(shot + "_still_open")
        raise


def type_into(run, program, widgets, name, text):
    run.click(widgets, name)
    time.sleep(0.3)
    run.keys("ctrl+a", "BackSpace")
    run.type_as_person(text)


def shown(program, path):
    """The widgets of the last report when it was of `path`, else none."""
    last = program.last
    return last[2] if last and last[0].split("?")[0] == path else None


def open_panel(run, program, contact_id, attempts=3):
    """The list's row of the contact pressed, once the list has settled; the panel's widgets
    once its actions rest. The list reloads again shortly after any write, and a row pressed
    as it is replaced is lost: the row is pressed again, as a person would."""
    row = f"contactRow:{contact_id}"
    for attempt in range(attempts):
        widgets = program.settled("/contacts", widgets=program.showing("/contacts", shown(program, "/contacts") or {},
                                                                        row))
        widgets = program.showing("/contacts", widgets, row)
        run.click(widgets, row)
        try:
            panel = program.next_with("/contacts", "collect", "the contact's panel", timeout=8)
        except Failure:
            if attempt == attempts - 1:
                run.shot("contacts_00_no_panel")
                raise
            continue
        # The panel slides in: only the positions told once it rests hold.
        return program.settled("/contacts", widgets=panel)


def collect(run, program, relay, widgets, amount=None):
    """Collect in the panel; `amount` replaces the suggested one. The payment's POST, answered."""
    asked = len(relay.seen)
    run.click(widgets, "collect")
    widgets = program.next_with(None, lambda seen: "save" in seen and "amount" in seen, "the payment sheet")
    time.sleep(0.8)
    if amount is not None:
        type_into(run, program, widgets, "amount", str(amount))
    run.shot(f"contacts_05_payment_{amount or 'rest'}")
    run.click(widgets, "save")
    payment = relay.wait_for("the payment", lambda m, p, s, b: m == "POST" and p.split("?")[0].endswith("/payments")
                             and s in (200, 201), since=asked)
    # The list asks for its page again after the payment; its rows move as they come.
    relay.wait_for("the list reloaded after the payment", lambda m, p, s, b: m == "GET" and s == 200
                   and p.split("?")[0].endswith("/contacts"), since=relay.seen.index(payment) + 1)
    return payment


def scenario(run):
    server = run.demo_server()
    api = e2e.Api(server.origin).sign_in()
    if contacts_named(api, PREFIX):
        raise Failure("the demo server holds imported customers before the import")
    queue = e2e.PdfQueue(run)
    if not queue.available:
        print("skipped: needs cupsd and lpadmin")
        sys.exit(e2e.SKIPPED)
    relay = e2e.Relay(server.origin)
    book = os.path.join(run.scratch, "customers.xlsx")
    subprocess.run(["/usr/bin/python3", "-c", WRITE_BOOK, book, str(ROWS), PREFIX], check=True, timeout=60)
    write_png(os.path.join(run.scratch, "face.png"))
    # Parallel runs share the PDF printer's folder: the name tells this run's statement apart.
    name = f"Salma Fathy {random.randrange(1000, 9999)}"
    phone = f"0122{random.randrange(1000000, 9999999)}"

    # The file dialogs open in the working folder, where the workbook and the photo wait.
    program = run.start_program(api=relay.origin, cwd=run.scratch, env=queue.env)
    try:
        _, _, widgets = run.sign_in(program, run.choose_english(program), failed_shot="contacts_00_sign_in_failed")
        run.click(widgets, "nav:Customers_&_suppliers")
        widgets = program.settled("/contacts", widgets=program.next_with("/contacts", "contactsMenu"))

        # 1. The menu's first entry (import, template, export) opens the wizard on customers.
        run.click(widgets, "contactsMenu")
        time.sleep(0.8)
        run.shot("contacts_01_menu")
        run.keys("Down", "Return")
        program.report_at(lambda path: path == "/contacts/import")
        time.sleep(1.0)
        before = set(run.windows())
        wx, wy, ww, wh = run.windows()[run.window()]
        run.x("mousemove", "--sync", str(wx + ww // 2), str(wy + wh // 2), "click", "1")
        pick_in_dialog(run, before, "customers.xlsx", "contacts_02_import_dialog")
        widgets = program.next_with("/contacts/import", "wizardNext")
        time.sleep(1.0)
        run.shot("contacts_03_import_columns")
        run.click(widgets, "wizardNext")
        widgets = program.next_with("/contacts/import", "wizardSave")
        time.sleep(0.5)
        asked = len(relay.seen)
        run.click(widgets, "wizardSave")
        widgets = program.next_with("/contacts/import", lambda seen: "doneCounts" in seen and "wizardDone" in seen,
                                    "the import's done view", timeout=60)
        time.sleep(0.5)
        run.shot("contacts_04_import_done")
        imports = [(seen, reply) for seen, reply in zip(relay.seen[asked:], relay.replies[asked:])
                   if seen[0] == "POST" and seen[1].split("?")[0].endswith("/contacts/import")]
        if not imports or any(seen[2] != 200 for seen, _ in imports):
            raise Failure(f"the import requests failed: {[(s[1], s[2]) for s, _ in imports]}")
        sent = [row for seen, _ in imports for row in json.loads(seen[3])["rows"]]
        if len(sent) != ROWS or any(json.loads(seen[3]).get("type") != "customer" for seen, _ in imports):
            raise Failure(f"{len(sent)} rows were sent as {[json.loads(s[3]).get('type') for s, _ in imports]}")
        held = sorted(row["name"] for row in contacts_named(api, PREFIX))
        if held != [f"{PREFIX} {i:03d}" for i in range(1, ROWS + 1)]:
            raise Failure(f"the server holds {len(held)} imported customers, twice: "
                          f"{sorted({n for n in held if held.count(n) > 1})[:5]}")
        third = next(row for row in contacts_named(api, f"{PREFIX} 003"))
        if float(third.get("balance", 0)) != 30 or third.get("phone") != "01090000003":
            raise Failure(f"the third row came in as {third}")
        run.click(widgets, "wizardDone")

        # 2. A new customer with a previous balance and a photo from the file dialog.
        widgets = program.settled("/contacts", widgets=program.next_with("/contacts", "addContact"))
        run.click(widgets, "addContact")
        widgets = program.next_with(None, lambda seen: "photoButton" in seen and "opening_balance" in seen, "the form")
        widgets = program.settled(program.last[0].split("?")[0], widgets=widgets)
        # The photo first: a field lower down scrolls the sheet as it takes the keyboard.
        before = set(run.windows())
        run.click(widgets, "photoButton")
        pick_in_dialog(run, before, "face.png", "contacts_06_photo_dialog", program)
        type_into(run, program, widgets, "name", name)
        type_into(run, program, widgets, "phone", phone)
        type_into(run, program, widgets, "opening_balance", str(OPENING))
        time.sleep(1.0)
        run.shot("contacts_07_form")
        run.click(widgets, "save")
        added = e2e.eventually(lambda: next(iter(contacts_named(api, name)), None), "the new customer at the server")
        added = e2e.eventually(lambda: next((c for c in contacts_named(api, name) if c.get("photo_url")), None),
                               "the new customer's photo at the server")
        if added.get("phone") != phone or float(added.get("balance", 0)) != OPENING:
            raise Failure(f"the new customer is {added}")
        if len(contacts_named(api, name)) != 1:
            raise Failure("the new customer was created twice")
        photo_url = urllib.parse.urlsplit(added["photo_url"])
        with urllib.request.urlopen(server.origin + photo_url.path, timeout=10) as reply:
            photo = reply.read()
        with open(os.path.join(run.scratch, "face.png"), "rb") as picked:
            if photo != picked.read():
                raise Failure(f"the server keeps a photo of {len(photo)} bytes, not the picked one")

        # 3. Found by the list's search, the panel collects part of the balance, then the
        # suggested rest.
        contact_id = added["id"]
        program.settled("/contacts", widgets=shown(program, "/contacts") or {})
        run.window()
        run.keys("ctrl+k")
        run.type_as_person(name)
        widgets = open_panel(run, program, contact_id)
        time.sleep(0.8)
        run.shot("contacts_08_panel")
        first = collect(run, program, relay, widgets, FIRST_PAYMENT)
        widgets = open_panel(run, program, contact_id)
        second = collect(run, program, relay, widgets)
        paid = [float(json.loads(body)["amount"]) for _, _, _, body in (first, second)]
        if paid != [FIRST_PAYMENT, OPENING - FIRST_PAYMENT]:
            raise Failure(f"the panel paid {paid}")
        def held_payments():
            rows = api.call("GET", "/payments?per_page=100")["data"]
            mine = [row for row in rows if row.get("contact_id") == contact_id]
            return mine if len(mine) >= len(paid) else None

        payments = e2e.eventually(held_payments, "the payments at the server")
        if sorted((float(p["amount"]), p.get("direction")) for p in payments) != sorted((a, "in") for a in paid):
            raise Failure(f"the server holds payments {[(p['amount'], p.get('direction')) for p in payments]}")
        after = contacts_named(api, name)[0]
        if abs(float(after.get("balance", 0))) > 0.005:
            raise Failure(f"the customer still owes {after.get('balance')}")

        # 4. The profile, and its statement of this month.
        widgets = open_panel(run, program, contact_id)
        time.sleep(0.5)
        run.click(widgets, "profile")
        profile = f"/contacts/{contact_id}"
        widgets = program.next_with(profile, "profileStatement", "the profile")
        time.sleep(1.0)
        run.shot("contacts_09_profile")
        widgets = program.settled(profile, widgets=widgets)
        asked = len(relay.seen)
        run.click(widgets, "profileStatement")
        widgets = program.next_with(profile, lambda seen: "statementExport" in seen and "statementPrint" in seen,
                                    "the statement")
        relay.wait_for("the statement", lambda m, p, s, b: m == "GET" and f"/contacts/{contact_id}/statement" in p
                       and s == 200, since=asked)
        widgets = program.settled(profile, widgets=widgets)
        run.shot("contacts_10_statement")

        before = set(run.windows())
        books = set(glob.glob(os.path.join(run.scratch, "*.xlsx")))
        run.click(widgets, "statementExport")
        pick_in_dialog(run, before, None, "contacts_11_export_dialog")
        saved = e2e.eventually(lambda: next(iter(set(glob.glob(os.path.join(run.scratch, "*.xlsx"))) - books), None),
                               "the exported statement")
        time.sleep(1.0)
        cells = json.loads(subprocess.run(["/usr/bin/python3", "-c", READ_BOOK, saved], capture_output=True,
                                          text=True, check=True).stdout)
        header = next((i for i, row in enumerate(cells) if row[:2] == ["Date", "Description"]), None)
        if header is None:
            raise Failure(f"the statement's workbook lacks its titles: {cells[:5]}")
        end = next((i for i in range(header + 1, len(cells)) if cells[i][0] == "Closing balance"), None)
        if end is None:
            raise Failure(f"the statement's workbook has no closing row: {cells}")
        opening, movements, closing = cells[header + 1], cells[header + 2:end], cells[end]
        if opening[0] is not None or opening[1] != "Opening balance" or opening[4] != OPENING:
            raise Failure(f"the opening row reads {opening}")
        credits = [row[3] for row in movements]
        balances = [row[4] for row in movements]
        if credits != [FIRST_PAYMENT, OPENING - FIRST_PAYMENT] or balances != [OPENING - FIRST_PAYMENT, 0]:
            raise Failure(f"the statement's rows are not the payments oldest first: {movements}")
        if any(row[0] is None for row in movements) or closing[0] != "Closing balance" or closing[3] != OPENING \
                or closing[4] != 0:
            raise Failure(f"the closing row reads {closing}")

        # Shared, the A4 statement is the document itself, read by pdftotext.
        before = set(run.windows())
        pdfs = set(glob.glob(os.path.join(run.scratch, "*.pdf")))
        run.click(widgets, "statementShare")
        pick_in_dialog(run, before, None, "contacts_12_share_dialog")
        shared = e2e.eventually(lambda: next(iter(set(glob.glob(os.path.join(run.scratch, "*.pdf"))) - pdfs), None),
                                "the shared statement")
        time.sleep(1.0)
        text = subprocess.run(["pdftotext", "-layout", shared, "-"], capture_output=True, text=True, check=True).stdout
        flat = " ".join(text.split())
        for wanted in ("Account statement", name, "Closing balance", "EGP", "1 / 1"):
            if wanted not in flat:
                raise Failure(f"the A4 statement lacks {wanted!r}: {flat[:400]}")

        def at(amount):
            found = re.search(rf"(?<![\d.,]){amount}(?:\.00)?(?![\d.,])", flat)
            return found.start() if found else -1

        first_at, second_at = at(FIRST_PAYMENT), at(OPENING - FIRST_PAYMENT)
        if first_at < 0 or second_at < 0 or first_at > second_at:
            raise Failure(f"the A4 rows are not oldest first: {flat[:600]}")

        # Printed, the same page reaches the office's PDF printer; the program sends it as a
        # picture of the page, so the printed page is set against the shared one, ink for ink.
        run.click(widgets, "statementPrint")
        path = queue.printed("the statement at the PDF printer")
        pages = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
        if not re.search(r"Pages:\s+1\n", pages) or "595" not in pages:
            raise Failure(f"the printer made {pages}")
        overlap = subprocess.run(["/usr/bin/python3", "-c", SAME_INK, shared, path], capture_output=True, text=True,
                                 check=True).stdout.strip()
        if float(overlap) < 0.5:
            raise Failure(f"the printed page shares {overlap} of its ink with the statement")
        run.shot("contacts_12_printed")
        print(f"contacts passed: {ROWS} imported, {name} paid {paid}, statement {os.path.basename(saved)}, "
              f"{os.path.basename(shared)} and {path} (ink shared {overlap}); screenshots in {run.shots}")
    finally:
        queue.close()


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "pdftotext")))
