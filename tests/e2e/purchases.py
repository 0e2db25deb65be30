#!/usr/bin/env python3
"""Goods received, moved and counted, driven through the real program against the demo server.

The stock keeper signs in and opens Purchases. Two seeded barcodes are scanned as a
keyboard-mode scanner sends them (one burst each, Enter at the end): a coffee the default
warehouse has never held and an instant coffee it holds none of. A supplier is chosen and Save
pressed: the server holds one purchase more, of those two lines, and the default warehouse's
stock rose by one of each. Inventory's "Stock levels" then lists the coffee's new row there and
"Stock movements" both purchase movements. A transfer of the instant coffee on to the back
warehouse and a count of the coffee at 5 are checked at the server. With the server stopped the
next purchase is still saved (the success toast, one record in the outbox) and, with the server
back, "Sync now" pushes it once. Pictures go under <build>/screenshots/e2e as purchases_*.png.

Usage: purchases.py <build folder> <source folder> (see lib/e2e.py)
"""
import glob
import json
import os
import sqlite3
import sys
import time
import urllib.error

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

STOCK_KEEPER = "stock@tavlino.test"
COFFEE = (40, "6224567010287", "SKU-0040")  # no row at all in the default warehouse
NESCAFE = (39, "6224567010270", "SKU-0039")  # none in the default warehouse either
SUPPLIER = 10  # Delta Foods Co.
DEFAULT_WAREHOUSE, BACK_WAREHOUSE = 1, 2  # of the stock keeper's branch


class Service(e2e.DemoServer):
    """The demo server, asked as the owner each time it starts."""

    def __init__(self, run):
        super().__init__(run, language=None)

    def start(self):
        super().start()
        self.api.sign_in()
        return self

    def call(self, method, path):
        return self.api.call(method, path)

    def purchases(self):
        """Every purchase the server recorded, as stored."""
        rows, page = [], 1
        while True:
            try:
                reply = self.call("GET", f"/lists/invoices?per_page=100&page={page}")
            except urllib.error.HTTPError as error:
                if error.code == 404:  # nothing recorded yet
                    return rows
                raise
            rows += [row for row in reply["data"] if row.get("type") == "purchase"]
            if page >= int((reply.get("meta") or {}).get("last_page", 1)):
                return rows
            page += 1

    def stock(self, product, warehouse):
        """(row id, quantity) of a product's own row in a warehouse; (None, 0) when it has none."""
        rows = self.call("GET", f"/stock?search={product[2]}&per_page=100")["data"]
        for row in rows:
            if row["product_id"] == product[0] and row["warehouse_id"] == warehouse:
                return row["id"], float(row["quantity"])
        return None, 0.0

    def quantity(self, product, warehouse):
        return self.stock(product, warehouse)[1]

    def movements(self):
        return self.call("GET", "/stock/movements?per_page=100")["data"]

    def documents(self):
        return self.call("GET", "/stock/documents?per_page=100")["data"]


def outbox_count(db_path):
    with sqlite3.connect(db_path, timeout=10) as db:
        return db.execute("SELECT COUNT(*) FROM outbox").fetchone()[0]


def queued_uuids(db_path):
    """The uuids written in the outbox's records (a purchase carries its own)."""
    with sqlite3.connect(db_path, timeout=10) as db:
        records = [row[-1] for row in db.execute("SELECT * FROM outbox")]
    found = []

    def walk(node):
        if isinstance(node, dict):
            if isinstance(node.get("uuid"), str):
                found.append(node["uuid"])
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    for record in records:
        try:
            walk(json.loads(record))
        except (TypeError, ValueError):
            pass
    return found


def draft_products(db_path, branch):
    """{product id: quantity} of the purchase cart's draft on this device."""
    with sqlite3.connect(db_path, timeout=10) as db:
        row = db.execute("SELECT value FROM meta WHERE key = ?", (f"cart_purchase_b{branch}",)).fetchone()
    found = {}

    def walk(node):
        if isinstance(node, dict):
            product = node.get("product")
            if isinstance(product, dict) and "quantity" in node:
                found[product.get("id")] = float(node["quantity"])
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    if row and row[0]:
        walk(json.loads(row[0]))
    return found


def scan(run, code):
    """One code as a keyboard-mode scanner types it: digits and Enter 4 ms apart, one burst."""
    run.window()
    run.burst([*code, "Return"], 4)


def scan_until(run, code, arrived, what):
    """Scans `code` until `arrived()` holds: on a machine too loaded to keep 4 ms a key the X
    server can stamp the burst apart and the code reads as typing; Escape then clears it."""
    for attempt in range(3):
        scan(run, code)
        try:
            e2e.eventually(arrived, what, timeout=8)
            return
        except Failure:
            print(f"scan {attempt + 1} of {code} did not land; the keys were not one burst")
            run.x("key", "Escape")
            time.sleep(0.5)
    raise Failure(f"three scans never gave {what}")


def still(program, path, quiet=1.5):
    """The widgets of `path` once the program has told nothing new for `quiet` seconds; the
    last report stands when it was of `path` and nothing came after it."""
    last = program.last
    known = last[2] if last and last[0].split("?")[0] == path else None
    return program.settled(path, quiet=quiet, widgets=known)


def shows(program, path, name):
    """Whether the screen at `path`, once it holds still, names `name`."""
    try:
        return name in still(program, path, quiet=1.0)
    except Failure:
        return False


def open_section(run, program, widgets, label, path):
    run.click(widgets, "nav:" + label)
    program.report_at(lambda at: at == path)
    return still(program, path)


def choose_supplier_and_save(run, program, path):
    widgets = still(program, path)
    run.click(widgets, "chooseContact")
    widgets = program.next_with(path, f"contact:{SUPPLIER}", "the supplier in the picker")
    run.click(widgets, f"contact:{SUPPLIER}")
    widgets = still(program, path)
    run.click(widgets, "finish")


def scenario(run):
    state = {}
    try:
        walk_through(run, state)
    except Failure:
        # What the program told and showed up to the failure, for the run's record.
        program = state.get("program")
        if program:
            with open(os.path.join(run.shots, "purchases_failed.log"), "w", encoding="utf-8") as out:
                out.write("\n".join(program.log))
        run.shot("purchases_failed")
        raise


def walk_through(run, state):
    users = json.load(open(os.path.join(run.source, "tools", "fake_api", "seed", "users.json"), encoding="utf-8"))
    keeper = next(u for u in users["users"] if u["email"] == STOCK_KEEPER)
    service = Service(run).start()
    data_home = os.path.join(run.scratch, "data-home")
    program = run.start_program(api=service.origin, env={"XDG_DATA_HOME": data_home})
    state["program"] = program
    _, _, signed_in = run.sign_in(program, run.choose_english(program), keeper["email"], keeper["password"],
                                   failed_shot="purchases_00_not_signed_in")
    widgets = signed_in
    branch = keeper["default_branch_id"]
    db_path = glob.glob(os.path.join(data_home, "**", "tavlino.db"), recursive=True)[0]

    # 1. Two scans, a supplier, Save: one purchase more, the default warehouse up by one of each.
    widgets = open_section(run, program, widgets, "Purchases", "/purchases")
    bought_before = len(service.purchases())
    coffee_before = service.quantity(COFFEE, DEFAULT_WAREHOUSE)
    nescafe_before = service.quantity(NESCAFE, DEFAULT_WAREHOUSE)
    if coffee_before != 0:
        raise Failure(f"the seed changed: the coffee's default warehouse holds {coffee_before}")
    scan_until(run, COFFEE[1], lambda: draft_products(db_path, branch).get(COFFEE[0]) == 1, "the first scan in the cart")
    scan_until(run, NESCAFE[1], lambda: draft_products(db_path, branch).get(NESCAFE[0]) == 1, "the second scan in the cart")
    run.shot("purchases_01_scanned")
    choose_supplier_and_save(run, program, "/purchases")
    e2e.eventually(lambda: len(service.purchases()) == bought_before + 1, "the purchase at the server")
    program.next_with("/purchases", "toastAction", "the saved toast's label action")
    run.shot("purchases_02_saved")
    purchase = service.purchases()[-1]
    lines = sorted((item["product_id"], float(item["quantity"])) for item in purchase.get("items") or [])
    if lines != [(NESCAFE[0], 1.0), (COFFEE[0], 1.0)]:
        raise Failure(f"the purchase holds {lines}, not one coffee and one instant coffee")
    if purchase.get("contact_id") != SUPPLIER or purchase.get("warehouse_id") != DEFAULT_WAREHOUSE:
        raise Failure(f"the purchase is from {purchase.get('contact_id')} into {purchase.get('warehouse_id')}")
    e2e.eventually(lambda: service.quantity(COFFEE, DEFAULT_WAREHOUSE) == 1
                   and service.quantity(NESCAFE, DEFAULT_WAREHOUSE) == nescafe_before + 1,
                   "the default warehouse's stock up by one of each")
    if len(service.purchases()) != bought_before + 1:
        raise Failure("the purchase was recorded more than once")

    # 2. The lists show it: the coffee's new row in the default warehouse, both movements.
    widgets = open_section(run, program, widgets, "Inventory", "/inventory")
    level_id, _ = service.stock(COFFEE, DEFAULT_WAREHOUSE)
    widgets = program.showing("/inventory", widgets, "listSearch")
    run.click(widgets, "listSearch")
    run.type_as_person(COFFEE[2])
    widgets = program.next_with("/inventory", f"level:{level_id}", "the coffee's row in Stock levels")
    run.shot("purchases_03_stock_levels")
    received = [m["id"] for m in service.movements()
                if m.get("type") == "purchase" and m["product"]["id"] in (COFFEE[0], NESCAFE[0])]
    if len(received) != 2:
        raise Failure(f"the server lists {len(received)} purchase movements of the two products, not 2")
    widgets = program.showing("/inventory", widgets, "deskTabs:1")
    run.click(widgets, "deskTabs:1")
    program.next_with("/inventory", lambda seen: all(f"movement:{i}" in seen for i in received),
                      "both purchase movements in Stock movements")
    run.shot("purchases_04_movements")

    # 3. The instant coffee just received goes on to the back warehouse, without a question.
    back_before = service.quantity(NESCAFE, BACK_WAREHOUSE)
    documents_before = len(service.documents())
    widgets = still(program, "/inventory")
    run.click(widgets, "newTransfer")
    widgets = program.next_with("/inventory/document", "toWarehouse", "the transfer page")
    widgets = program.settled("/inventory/document", widgets=widgets)
    # The destination starts unset; its list holds the session's warehouses in order.
    run.click(widgets, "toWarehouse")
    time.sleep(0.8)
    run.x("key", "Escape")
    run.keys("Down", "Down")
    scan_until(run, NESCAFE[1], lambda: shows(program, "/inventory/document", "lineQuantity:0"),
               "the transfer's line")
    run.shot("purchases_05_transfer")
    widgets = still(program, "/inventory/document")
    run.click(widgets, "save")
    program.report_at(lambda at: at == "/inventory")
    e2e.eventually(lambda: service.quantity(NESCAFE, BACK_WAREHOUSE) == back_before + 1, "one moved to the back")
    if service.quantity(NESCAFE, DEFAULT_WAREHOUSE) != nescafe_before:
        raise Failure("the transfer did not take the received one from the default warehouse")
    transfer = service.documents()[0]
    if transfer.get("type") != "transfer" or len(service.documents()) != documents_before + 1:
        raise Failure(f"the newest document is {transfer.get('type')}, of {len(service.documents())}")

    # 4. A count of the coffee at 5: confirmed, then the found quantity stands.
    widgets = still(program, "/inventory")
    run.click(widgets, "newCount")
    program.next_with("/inventory/document", "save", "the count page")
    scan_until(run, COFFEE[1], lambda: shows(program, "/inventory/document", "lineQuantity:0"), "the count's line")
    widgets = still(program, "/inventory/document")
    run.click(widgets, "lineQuantity:0")
    run.keys("ctrl+a")
    run.type_as_person("5")
    time.sleep(0.5)
    run.click(widgets, "save")
    widgets = program.next_with("/inventory/document", "confirm", "the count's question")
    run.shot("purchases_06_count_question")
    run.click(widgets, "confirm")
    e2e.eventually(lambda: service.quantity(COFFEE, DEFAULT_WAREHOUSE) == 5, "the coffee counted at 5")
    program.report_at(lambda at: at == "/inventory")

    # 5. The server stopped: the purchase is kept on the device and still reported saved. The
    # screen is opened before the stop: a failed sync puts the offline banner over the window and
    # moves everything under it, which a report (told when names change) does not follow.
    widgets = open_section(run, program, still(program, "/inventory"), "Purchases", "/purchases")
    service.stop()
    scan_until(run, NESCAFE[1], lambda: draft_products(db_path, branch).get(NESCAFE[0]) == 1, "the offline scan in the cart")
    choose_supplier_and_save(run, program, "/purchases")
    e2e.eventually(lambda: outbox_count(db_path) == 1, "the offline purchase queued")
    queued = queued_uuids(db_path)
    if not queued:
        raise Failure("the queued purchase carries no uuid")
    program.next_with("/purchases", "toastAction", "the saved toast offline")
    run.shot("purchases_07_saved_offline")
    # The toast going is told: those places are with the banner shown.
    widgets = program.next_with("/purchases", lambda seen: "toastClose" not in seen, "the toast gone")

    # 6. The server back: one "Sync now" pushes it, a second pushes nothing.
    service.start()
    bought = bought_before + 1

    def pushed():
        return sum(1 for row in service.purchases() if row.get("uuid") in queued)

    def sync_now(widgets):
        run.click(widgets, "nav:Settings")
        program.report_at(lambda at: at == "/settings")
        run.click(still(program, "/settings"), "/settings/sync")
        widgets = program.next_with("/settings/sync", "syncNow", "the sync page")
        run.click(widgets, "syncNow")

    sync_now(widgets)
    e2e.eventually(lambda: pushed() == 1 and outbox_count(db_path) == 0, "the offline purchase pushed")
    # Pushed and pulled, the banner goes and the window is laid out as at sign-in again.
    time.sleep(3.0)
    run.click(signed_in, "nav:Purchases")
    program.report_at(lambda at: at == "/purchases")
    sync_now(still(program, "/purchases"))
    time.sleep(2.0)
    if pushed() != 1 or len(service.purchases()) != bought + 1:
        raise Failure("the offline purchase was pushed more than once")
    if service.quantity(NESCAFE, DEFAULT_WAREHOUSE) != nescafe_before + 1:
        raise Failure("the pushed purchase did not raise the default warehouse")
    run.shot("purchases_08_synced")
    print(f"purchases passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
