#!/usr/bin/env python3
"""A spreadsheet of products imported through the real program against the demo server.

openpyxl writes a shop's own workbook: a shop-name row, the products template's titles in
Arabic, then 120 products, three of them bad (no name, a price in words, no price). The owner
opens the import from the products list's menu, picks the file in the system file dialog, goes
through the columns as guessed and saves from the review. The server's replies pass through a
relay, so the done view's counts (the sum of what the server answered) can be set against what
the server holds afterwards: every good row once, none of the bad ones. Pictures go under
<build>/screenshots/e2e as import_*.png.

Usage: products_import.py <build folder> <source folder> (see lib/e2e.py)
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

ROWS = 120
BAD = {30: "no name", 61: "a price in words", 95: "no price"}
PREFIX = "Imported scarf"
# Debian's python3 carries openpyxl (the one on PATH may not).
WRITE_BOOK = """
import sys, openpyxl
rows, bad, prefix = int(sys.argv[2]), {int(n) for n in sys.argv[3].split(",")}, sys.argv[4]
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["بوتيك النيل"])
sheet.append(["الاسم", "الباركود", "كود الصنف", "القسم", "الوحدة", "سعر الشراء", "سعر البيع", "سعر الجملة",
              "حد الطلب", "الكمية"])
for i in range(1, rows + 1):
    name, price = f"{prefix} {i:03d}", 100 + i
    if i == min(bad):
        name = None
    elif i == sorted(bad)[1]:
        price = "غالي"
    elif i == max(bad):
        price = None
    sheet.append([name, 6229900000000 + i, f"IMP-{i:03d}", "أوشحة", "قطعة", 60 + i, price, 90 + i, 2, i % 7])
book.save(sys.argv[1])
"""


def products_named(api, prefix):
    """Every product whose name starts with `prefix`, page after page."""
    rows, page = [], 1
    while True:
        reply = api.call("GET", f"/products?search={prefix.replace(' ', '%20')}&per_page=100&page={page}")
        rows += [row for row in reply["data"] if str(row.get("name", "")).startswith(prefix)]
        meta = reply.get("meta") or {}
        if page >= int(meta.get("last_page", 1)):
            return rows
        page += 1


def scenario(run):
    server = run.demo_server()
    api = e2e.Api(server.origin).sign_in()
    if products_named(api, PREFIX):
        raise Failure("the demo server holds imported products before the import")
    relay = e2e.Relay(server.origin)
    book = os.path.join(run.scratch, "products.xlsx")
    subprocess.run(["/usr/bin/python3", "-c", WRITE_BOOK, book, str(ROWS), ",".join(map(str, BAD)), PREFIX],
                   check=True, timeout=60)

    # The file dialog opens in the working folder, where the workbook waits.
    program = run.start_program(api=relay.origin, cwd=run.scratch)
    _, _, widgets = run.sign_in(program, run.choose_english(program), failed_shot="import_00_sign_in_failed")
    run.click(widgets, "nav:Products")
    widgets = program.next_with("/products", "productsMenu")
    time.sleep(1.0)

    # 1. The menu's second entry (lookups, import, template, export, stickers) opens the wizard.
    run.click(widgets, "productsMenu")
    time.sleep(0.8)
    run.shot("import_01_menu")
    run.keys("Down", "Down", "Return")
    program.report_at(lambda path: path == "/products/import")
    time.sleep(1.0)
    run.shot("import_02_upload")

    # 2. The upload step opens the system dialog on a click anywhere in it.
    before = set(run.windows())
    wx, wy, ww, wh = run.windows()[run.window()]
    run.x("mousemove", "--sync", str(wx + ww // 2), str(wy + wh // 2), "click", "1")
    dialog = e2e.eventually(lambda: next(iter(set(run.windows()) - before), None), "the file dialog", every=0.5)
    time.sleep(1.0)
    run.x("windowfocus", "--sync", dialog)
    run.x("type", "--delay", "120", "products.xlsx")
    run.shot("import_03_file_dialog")
    run.x("key", "Return")
    try:
        e2e.eventually(lambda: dialog not in run.windows(), "the file dialog closing", every=0.5)
    except Failure:
        run.shot("import_00_file_dialog_open")
        raise

    # 3. The columns as guessed from the Arabic titles under the shop's name; then the review.
    widgets = program.next_with("/products/import", "wizardNext")
    time.sleep(1.0)
    run.shot("import_04_columns")
    run.click(widgets, "wizardNext")
    widgets = program.next_with("/products/import", "wizardSave")
    time.sleep(1.0)
    run.shot("import_05_review")

    # 4. Save: the good rows go up in batches; the bad ones stay behind.
    asked = len(relay.seen)
    run.click(widgets, "wizardSave")
    program.next_with("/products/import", "doneCounts", timeout=60)
    time.sleep(1.0)
    run.shot("import_06_done")

    imports = [(seen, reply) for seen, reply in zip(relay.seen[asked:], relay.replies[asked:])
               if seen[0] == "POST" and seen[1].split("?")[0].endswith("/products/import")]
    if not imports or any(seen[2] != 200 for seen, _ in imports):
        raise Failure(f"the import requests failed: {[(s[1], s[2]) for s, _ in imports]}")
    sent = [row for seen, _ in imports for row in json.loads(seen[3])["rows"]]
    created = sum(json.loads(reply)["data"]["created"] for _, reply in imports)
    updated = sum(json.loads(reply)["data"]["updated"] for _, reply in imports)
    good = ROWS - len(BAD)
    if len(sent) != good:
        raise Failure(f"{len(sent)} rows were sent, not the {good} good ones")
    # What the done view adds up is what the server holds: each good row once, no bad one.
    held = products_named(api, PREFIX)
    names = sorted(row["name"] for row in held)
    expected = sorted(f"{PREFIX} {i:03d}" for i in range(1, ROWS + 1) if i not in BAD)
    if names != expected:
        missing = sorted(set(expected) - set(names))
        doubled = sorted({n for n in names if names.count(n) > 1})
        raise Failure(f"the server holds {len(names)} imported products (missing {missing[:5]}, twice {doubled[:5]})")
    if (created, updated) != (good, 0):
        raise Failure(f"the server answered {created} added and {updated} updated for {good} new products")
    shown = os.path.join(run.shots, "import_06_done.png")
    print(f"products import passed: {created} added, {updated} updated, {len(BAD)} left out; done view in {shown}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
