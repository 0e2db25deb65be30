#!/usr/bin/env python3
"""A new clothing product, its stickers and the export, driven through the real program against
the demo server.

The clothing store's owner adds a product without a code, in two colours and two sizes with
quantities for two of the cells, and presses the saved toast's "Print barcode labels"; the
dialog prints to the label printer. That printer is a stand-in: a folder the program writes
each raw job into (the machine's own spooler stand-in), set up in the program's local
database as a TSPL printer before signing in. The job is turned back into pictures by the
sticker decoder the printing tests use, and zbarimg must read on every sticker the new "29"
code the server now holds for the product. The server's list row sums the cells' stock, and
"Export to Excel" writes a workbook openpyxl reads with the product, its code and its price. Pictures go
under <build>/screenshots/e2e as stickers_*.png.

Usage: product_stickers.py <build folder> <source folder> (see lib/e2e.py)
"""
import glob
import json
import os
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

OWNER = ("owner@laila.test", "laila1234")
PRINTER = "Shelf-labels"
NAME = "Linen scarf"
# Cells given a quantity; the other two stay empty (no stock, no sticker).
CELLS = {("Red", "S"): 2, ("Blue", "M"): 3}
READ_BOOK = """
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([list(row) for row in sheet.iter_rows(values_only=True)], default=str))
"""


def find_product(api, name):
    rows = api.call("GET", "/products?only_parents=1&per_page=100&search=" + name.replace(" ", "%20"))["data"]
    return next((row for row in rows if row.get("name") == name), None)


def codes_of(product):
    return [entry["barcode"] for entry in product.get("barcodes") or [] if entry.get("barcode")]


def summed_stock(product):
    return sum(float(q) for variant in product.get("variants") or [] for q in (variant.get("stock") or {}).values())


def add_value(run, program, path, widgets, entry, value, shown):
    """Types one colour or size into its entry and Enter; the editor rebuilds with its chip
    and is told again. The entry is pressed where the last settled report puts it: the editor
    is rebuilt after each value, and a loaded machine tells it more than once as it lays out."""
    widgets = program.showing(path, widgets, entry)
    widgets = program.settled(path, widgets=widgets)
    run.click(widgets, entry)
    run.type_as_person(value)
    run.x("key", "Return")
    return program.next_with(path, lambda seen: shown(seen), f"{value} added")


def toast_spot(run):
    """The middle of the first toast: toasts stack at the window's top-left corner, 16 px in
    and 64 px down, 360 px wide, in every language."""
    x, y, width, height = max(run.windows().values(), key=lambda box: box[2] * box[3])
    return x + 16 + 180, y + 64 + 30


def hover(run, widgets, name):
    run.x("mousemove", "--sync", *(str(v) for v in e2e.widget_at(widgets, name)))


def scenario(run):
    server = run.demo_server()
    api = e2e.Api(server.origin).sign_in(*OWNER)
    if find_product(api, NAME):
        raise Failure(f"the demo store already has {NAME}")
    if not e2e.cups_available():
        print("cupsd and lpadmin are not installed (scripts/setup installs them): skipped")
        sys.exit(e2e.SKIPPED)
    # The label printer is a raw queue of the script's own print server, as a label printer on
    # USB is set up on Linux.
    printers = e2e.PrintServer(run)
    jobs = printers.add_raw_queue(PRINTER)
    data_home = os.path.join(run.scratch, "data-home")
    # The export's save dialog opens in the working folder: the scratch folder.
    program = run.start_program(api=server.origin, env={"XDG_DATA_HOME": data_home, **printers.env}, cwd=run.scratch)

    # The label printer's settings, written before anyone signs in.
    program.report_at(lambda path: path in ("/language", "/splash"))
    db_path = e2e.eventually(lambda: glob.glob(os.path.join(data_home, "**", "tavlino.db"), recursive=True),
                             "the local database")[0]
    labels = {"template": "standard", "width_mm": 50, "height_mm": 30, "show_store": True, "show_name": True,
              "show_price": True, "show_sku": False, "printer_name": PRINTER, "direct": "tspl", "flip": False}
    with sqlite3.connect(db_path, timeout=10) as db:
        db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", ("label_settings", json.dumps(labels)))

    _, _, widgets = run.sign_in(program, run.choose_english(program), *OWNER, failed_shot="stickers_00_sign_in_failed")
    run.click(widgets, "nav:Products")
    widgets = program.next_with("/products", "addProduct")
    time.sleep(1.0)
    run.click(widgets, "addProduct")
    form = "/products/new"
    widgets = program.next_with(form, "colourEntry")
    time.sleep(1.0)

    # 1. Name and price, then the colours and sizes; quantities in two of the four cells.
    run.click(widgets, "Product name")
    run.type_as_person(NAME)
    run.click(widgets, "Selling price")
    run.type_as_person("250")
    for colour in ("Red", "Blue"):
        widgets = add_value(run, program, form, widgets, "colourEntry", colour, lambda seen: True)
        time.sleep(0.5)
    for size in ("S", "M"):
        widgets = add_value(run, program, form, widgets, "sizeEntry", size, lambda seen, s=size: f"cell:Red|{s}" in seen)
        time.sleep(0.5)
    for (colour, size), quantity in CELLS.items():
        widgets = program.showing(form, widgets, f"cell:{colour}|{size}")
        run.click(widgets, f"cell:{colour}|{size}")
        run.type_as_person(str(quantity))
    time.sleep(0.5)
    run.shot("stickers_01_form")
    widgets = program.settled(form, widgets=widgets)
    # The pointer waits where the saved toast will come, so that it rests on it from the start.
    spot = toast_spot(run)
    run.click(widgets, "saveProduct")
    run.x("mousemove", "--sync", *(str(v) for v in spot))

    # 2. The saved toast's action opens the sticker dialog; Print sends the job. The toast
    # leaves after a few seconds unless the pointer rests on it (a loaded machine can tell it
    # later than that), so the pointer is already there, moves onto the button as soon as it
    # is told, and presses it where the settled report puts it once the toast has slid in.
    widgets = program.next_with(None, "toastAction", "the saved toast's action")
    toast_at = program.last[0].split("?")[0]
    hover(run, widgets, "toastAction")
    widgets = program.settled(toast_at, widgets=widgets)
    if not e2e.has_widget(widgets, "toastAction"):
        run.shot("stickers_02_toast_gone")
        raise Failure("the saved toast left before the pointer reached it; " + program._said())
    hover(run, widgets, "toastAction")
    run.shot("stickers_02_saved_toast")
    run.click(widgets, "toastAction")
    widgets = program.next_with(None, "labelPrint", "the sticker dialog")
    # The dialog slides in: Print is pressed where it stands once the reports have settled.
    widgets = program.settled(program.last[0].split("?")[0], widgets=widgets)
    run.shot("stickers_03_dialog")
    run.click(widgets, "labelPrint")
    # The queue's backend renames a job into place once it is whole.
    job = e2e.eventually(lambda: sorted(os.path.join(jobs, f) for f in os.listdir(jobs) if not f.startswith(".")),
                         "the job at the label printer", timeout=30)[0]
    run.shot("stickers_04_printed")

    # 3. The stickers read back: every one carries the product's new "29" code, as the server holds it.
    pictures = os.path.join(run.scratch, "stickers")
    os.makedirs(pictures)
    decoded = subprocess.run([os.path.join(run.build, "tavlino-tspl-decode"), job, pictures],
                             capture_output=True, text=True, timeout=60)
    if decoded.returncode != 0:
        raise Failure("the label printer's job does not decode: " + decoded.stderr)
    labels_read = [e2e.read_codes(path) for path in decoded.stdout.split()]
    product = find_product(api, NAME)
    if product is None:
        raise Failure(f"the server holds no {NAME}")
    codes = codes_of(product)
    if len(codes) != 1 or not codes[0].startswith("29"):
        raise Failure(f"the product holds the codes {codes}, not one new \"29\" code")
    copies = sum(CELLS.values())
    if len(labels_read) != copies or any(read != codes for read in labels_read):
        raise Failure(f"the {len(labels_read)} stickers read {labels_read}, not {copies} times {codes}")
    variants = product.get("variants") or []
    if len(variants) != 4:
        raise Failure(f"the product has {len(variants)} variants, not one a colour and size")

    # 4. The list row sums the cells' stock; the export writes it as a number.
    if summed_stock(product) != copies:
        raise Failure(f"the product's row sums {summed_stock(product)} in stock, not {copies}: "
                      + json.dumps([(v.get("id"), v.get("specs"), v.get("stock")) for v in variants], ensure_ascii=False))
    widgets = program.showing("/products", widgets, "productsMenu")
    time.sleep(1.5)
    run.shot("stickers_05_list")
    before = set(run.windows())
    run.click(widgets, "productsMenu")
    time.sleep(0.8)
    # Lookups, import, template, export.
    run.keys("Down", "Down", "Down", "Down", "Return")
    dialog = e2e.eventually(lambda: next(iter(set(run.windows()) - before), None), "the save dialog", every=0.5)
    time.sleep(1.0)
    run.shot("stickers_06_export_dialog")
    run.x("windowfocus", "--sync", dialog)
    run.x("key", "Return")
    book = e2e.eventually(lambda: glob.glob(os.path.join(run.scratch, "*.xlsx")), "the exported workbook")[0]
    time.sleep(1.0)
    cells = json.loads(subprocess.run(["/usr/bin/python3", "-c", READ_BOOK, book], capture_output=True, text=True,
                                      check=True).stdout)
    header = next((i for i, row in enumerate(cells) if "Name" in row and "Quantity" in row), None)
    if header is None:
        raise Failure(f"the workbook lacks its titles: {cells[:4]}")
    titles = cells[header]
    row = next((r for r in cells[header + 1:] if r[titles.index("Name")] == NAME), None)
    # The export's quantity is the product's own stock map, empty for a group: its stock is in
    # its variants, which the row above sums.
    if row is None or row[titles.index("Barcode")] != codes[0] or row[titles.index("Selling price")] != 250:
        raise Failure(f"the workbook's row of {NAME} is {row}")
    print(f"product stickers passed: {copies} stickers read {codes[0]}; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "zbarimg")))
