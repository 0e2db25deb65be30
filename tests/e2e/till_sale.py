#!/usr/bin/env python3
"""A sale at the till, driven through the real program against the demo server.

The cashier signs in on a machine whose receipt printer is a raw TCP printer on loopback (this
script listens there) with the cash drawer on, written into the program's local database before
the till opens. A seeded barcode is scanned (typed 4 ms a key, as a scanner types) and F12 pays
cash: the printer receives the receipt and the drawer kick, in either order (the kick does not
wait for the receipt); the receipt's raster is rebuilt into a picture and zbarimg must read
"TAVLINO:sale:<the server's number>" from it; the server lists the invoice once. With the
server stopped the next sale is kept offline (one record in the outbox); with the server back,
the next sync pushes it, once. Pictures go under <build>/screenshots/e2e as till_*.png.

Usage: till_sale.py <build folder> <source folder> (see lib/e2e.py)
"""
import glob
import json
import os
import socket
import shutil
import sqlite3
import subprocess
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

BARCODE = "6224567010102"  # a seeded can of soda
DRAWER_KICK = bytes.fromhex("1b700019fa")
RASTER = b"\x1dv0"


class TillService(e2e.DemoServer):
    """The demo server, signed in as the owner each time it starts."""

    def __init__(self, run):
        super().__init__(run, language=None)

    def start(self):
        super().start()
        self.api.sign_in()
        return self

    def call(self, method, path, body=None):
        return self.api.call(method, path, body)

    def invoices(self):
        """Every invoice the server lists, page after page."""
        rows, page = [], 1
        while True:
            try:
                reply = self.call("GET", f"/lists/invoices?per_page=100&page={page}")
            except urllib.error.HTTPError as error:
                if error.code == 404:  # the store has sold nothing yet
                    return rows
                raise
            rows += reply["data"]
            meta = reply.get("meta") or {}
            if page >= int(meta.get("last_page", 1)):
                return rows
            page += 1

    def invoice_numbers(self):
        return [row["number"] for row in self.invoices()]


def raster_pictures(data):
    """Each raster image (GS v 0) of an ESC/POS job as a PBM picture."""
    pictures = []
    at = data.find(RASTER)
    while at >= 0:
        width = data[at + 4] | data[at + 5] << 8
        height = data[at + 6] | data[at + 7] << 8
        start = at + 8
        rows = data[start:start + width * height]
        pictures.append(b"P4\n%d %d\n" % (width * 8, height) + rows)
        at = data.find(RASTER, start + width * height)
    return pictures


def outbox_count(db_path):
    with sqlite3.connect(db_path, timeout=10) as db:
        return db.execute("SELECT COUNT(*) FROM outbox").fetchone()[0]


def scan(run):
    """A scan as a keyboard-mode scanner types it: 13 digits and Enter 4 ms apart, in one burst
    (a second xdotool could start past the 60 ms gap that ends a code on a loaded machine)."""
    run.window()
    run.burst([*list(BARCODE), "Return"], 4)
    time.sleep(1.5)


def pay_cash(run):
    run.window()
    run.x("key", "F12")


def scan_and_pay(run, service, before):
    """One scan, then cash, until the server holds one more sale."""
    for attempt in range(3):
        scan(run)
        run.shot("till_02_scanned")
        if len(service.invoice_numbers()) != len(before):
            raise Failure("the scan's Enter finished the sale")
        pay_cash(run)
        try:
            e2e.eventually(lambda: len(service.invoice_numbers()) == len(before) + 1, "the sale recorded", timeout=8)
            return
        except Failure:
            # The X server itself stamped the burst's keys apart (a machine too loaded to
            # type 4 ms a key): the code read in two. Escape empties the field for another go.
            print(f"scan {attempt + 1} did not sell; the keys were not one burst")
            run.x("key", "Escape", "Escape")
            time.sleep(0.5)
    raise Failure("three scans never made a sale")


def receipt_codes(run, job, name):
    """What zbarimg reads from the raster pictures of one ESC/POS job."""
    read = []
    for n, picture in enumerate(raster_pictures(job)):
        path = os.path.join(run.scratch, f"{name}_{n}.pbm")
        with open(path, "wb") as f:
            f.write(picture)
        read += e2e.read_codes(path)
    return read


def usb_sale(run, service, program, data_home, db_path):
    """A receipt printer on USB, as Linux has one: a raw queue of the print server. The device's
    printer is changed while the program is closed; the next sale's receipt and the drawer kick
    reach the queue's device as the till sent them."""
    printers = e2e.PrintServer(run)
    counter = printers.add_raw_queue("Counter")
    program.process.terminate()
    program.process.wait(timeout=10)
    settings = {"mode": "usb", "printer_name": "Counter", "cash_drawer": True, "auto_print": True}
    with sqlite3.connect(db_path, timeout=10) as db:
        db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", ("print_settings", json.dumps(settings)))
    again = run.start_program(api=service.origin, env={
        "HOME": program.home, "XDG_DATA_HOME": data_home, "XDG_CONFIG_HOME": os.path.join(program.home, ".config"),
        **printers.env})
    location, sections, widgets = again.report_at(lambda path: path not in ("/splash",))
    _, widgets = again.in_shell(location, sections, widgets)
    if location.split("?")[0] != "/pos":
        run.click(widgets, "nav:POS")
        again.report_at(lambda path: path == "/pos")
    time.sleep(1.5)
    before = service.invoice_numbers()
    scan_and_pay(run, service, before)
    number = next(n for n in service.invoice_numbers() if n not in before)
    jobs = e2e.eventually(lambda: (lambda j: j if any(RASTER in x for x in j) and DRAWER_KICK in j else None)(
        e2e.PrintServer.jobs(counter)), "the receipt and the kick at the USB queue", timeout=30)
    run.shot("till_06_usb_sold")
    receipt = next(job for job in jobs if RASTER in job)
    read = receipt_codes(run, receipt, "usb_receipt")
    if f"TAVLINO:sale:{number}" not in read:
        raise Failure(f"the USB receipt's code reads {read}, not TAVLINO:sale:{number}")


def scenario(run):
    users = json.load(open(os.path.join(run.source, "tools", "fake_api", "seed", "users.json"), encoding="utf-8"))
    cashier = next(u for u in users["users"] if u["email"] == "cashier@tavlino.test")
    service = TillService(run)
    service.start()
    printer = e2e.RawPrinter()
    data_home = os.path.join(run.scratch, "data-home")
    program = run.start_program(api=service.origin, env={"XDG_DATA_HOME": data_home})

    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    # The device's printer, written before the till first reads it.
    found = []
    e2e.eventually(lambda: found.extend(glob.glob(os.path.join(data_home, "**", "tavlino.db"), recursive=True)) or found,
               "the local database")
    db_path = found[0]
    settings = {"mode": "network", "address": f"127.0.0.1:{printer.port}", "cash_drawer": True, "auto_print": True}
    with sqlite3.connect(db_path, timeout=10) as db:
        db.execute("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", ("print_settings", json.dumps(settings)))
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    location, _, widgets = run.sign_in(program, widgets, cashier["email"], cashier["password"])
    if location.split("?")[0] != "/pos":
        run.click(widgets, "nav:POS")
        program.report_at(lambda path: path == "/pos")
    time.sleep(1.5)
    run.shot("till_01_open")

    # 1. A scanned barcode under the Arabic keyboard layout, then cash: the receipt and the
    # drawer kick, the kick not waiting for the receipt. Had the scan's Enter reached the search
    # field, the pane would have finished the sale with it; had the code stayed in the field,
    # the next scan would not be found.
    subprocess.run(["setxkbmap", "ara"], env=run.x_env, check=True, timeout=e2e.STEP_TIMEOUT)
    before = service.invoice_numbers()
    scan_and_pay(run, service, before)
    e2e.eventually(lambda: DRAWER_KICK in printer.received() and RASTER in printer.received(), "the receipt and the kick")
    run.shot("till_03_sold")
    received = printer.received()
    after = service.invoice_numbers()
    number = next(n for n in after if n not in before)
    if after.count(number) != 1:
        raise Failure(f"{number} is listed more than once")
    sold = next(row for row in service.invoices() if row["number"] == number)
    items = sold.get("items") or []
    if len(items) != 1 or float(items[0]["quantity"]) != 1:
        raise Failure(f"the scan did not make one line of one piece: {items}")
    read = receipt_codes(run, received, "receipt")
    if f"TAVLINO:sale:{number}" not in read:
        raise Failure(f"the receipt's code reads {read}, not TAVLINO:sale:{number}")

    # 2. The server stopped: the next sale is kept offline.
    service.stop()
    scan(run)
    pay_cash(run)
    e2e.eventually(lambda: outbox_count(db_path) == 1, "the offline sale queued")
    time.sleep(1.0)
    run.shot("till_04_saved_offline")

    # 3. The server back: the next sync pushes it, once.
    service.start()
    count = len(service.invoice_numbers())
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    run.click(widgets, "/settings/sync")
    _, _, widgets = program.report_at(lambda path: path == "/settings/sync")
    run.click(widgets, "syncNow")
    e2e.eventually(lambda: len(service.invoice_numbers()) == count + 1 and outbox_count(db_path) == 0, "the offline sale pushed")
    run.click(widgets, "syncNow")
    time.sleep(2.0)
    if len(service.invoice_numbers()) != count + 1:
        raise Failure("a second sync pushed the sale again")
    run.shot("till_05_synced")

    # 4. The same till with its receipt printer on USB, through the system's print queue.
    if e2e.cups_available():
        usb_sale(run, service, program, data_home, db_path)
    else:
        print("cupsd and lpadmin are not installed (scripts/setup installs them): the USB sale is skipped")
    print(f"till sale passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "zbarimg", "setxkbmap")))
