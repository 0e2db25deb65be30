#!/usr/bin/env python3
"""Invoices driven through the real program against the demo server.

The owner, away from the till, scans a receipt's QR payload (typed by xdotool as fast as a
scanner); the finder opens that sale's details. A one-line cash return is saved from there: the
server holds one return with the refund of that line and the sale shows "Net after returns".
The invoices list, opened before the return, asks the server again when it comes back into
sight (the program talks to the server through a recording relay, so that is checked on the
server's side). A partly paid sale takes the rest as a payment through the
record-payment sheet, and a sale on credit is cancelled with a reason. The service's side is
read over its REST interface. Pictures go under <build>/screenshots/e2e as invoices_*.png.

Usage: invoices.py <build folder> <source folder> (see lib/e2e.py)
"""
import json
import os
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

SIGNED_OUT = ("/login", "/splash", "/language")


class Service:
    def __init__(self, origin):
        self.origin = origin
        self.token = None

    def call(self, method, path, body=None):
        request = urllib.request.Request(self.origin + "/backend/api" + path, method=method,
                                         data=json.dumps(body).encode() if body is not None else None,
                                         headers={"Content-Type": "application/json", "Accept": "application/json",
                                                  "Accept-Language": "en",
                                                  **({"Authorization": "Bearer " + self.token} if self.token else {})})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.load(reply)

    def sign_in(self):
        self.token = self.call("POST", "/auth/login", {"email": "owner@tavlino.test", "password": "owner1234"})["data"]["token"]

    def invoice(self, number, kind="sale"):
        return self.call("GET", f"/invoices/find?type={kind}&number={number}")["data"]

    def returns_of(self, invoice_id):
        rows = self.call("GET", "/invoices?type=sale_return&per_page=100")["data"]
        return [row for row in rows if row.get("original_invoice_id") == invoice_id]


def eventually(check, what, timeout=10):
    deadline = time.monotonic() + timeout
    while True:
        try:
            if check():
                return
        except OSError:
            pass
        if time.monotonic() > deadline:
            raise Failure("never saw " + what)
        time.sleep(0.3)


def sign_in(run, program):
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", "owner@tavlino.test")
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", "owner1234")
    run.x("key", "Return")
    try:
        location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    except Failure:
        run.shot("invoices_00_sign_in_failed")
        raise
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return widgets


def scan(run, program, payload, invoice_id, attempts=3):
    """A scanner's burst: every key well inside the scanner's gap, then Enter. A loaded machine
    can stretch a gap past the scanner's limit, so the code is scanned again, as a cashier
    would."""
    # Named keys with their Shift, as a scanner's keyboard sends them: typing characters would
    # make xdotool remap keys on the way, slower than a scanner's gap.
    names = {":": "shift+semicolon", "-": "minus"}
    keys = [names.get(c) or (f"shift+{c.lower()}" if c.isupper() else c) for c in payload]
    for attempt in range(attempts):
        time.sleep(0.5)
        run.window()
        run.x("key", "--delay", "5", *keys, "Return")
        try:
            _, _, widgets = program.report_at(lambda path: path == f"/invoices/{invoice_id}", timeout=6)
            break
        except Failure:
            if attempt == attempts - 1:
                run.shot(f"invoices_00_scan_{invoice_id}_failed")
                raise
    widgets = until_named(program, widgets, "invoice:more")
    time.sleep(0.8)
    return widgets


def until_named(program, widgets, name, timeout=10):
    """The screen's names once `name` is among them (the program reports again as names change)."""
    deadline = time.monotonic() + timeout
    while name not in widgets:
        if time.monotonic() > deadline:
            raise Failure(f"no {name} on the screen; saw {sorted(widgets)}")
        _, _, widgets = program.report_at(lambda path: True, timeout=max(1, deadline - time.monotonic()))
    return widgets


def list_request(method, path, status, _):
    """The invoices list's page of rows, answered."""
    return method == "GET" and path.split("?")[0].endswith("/invoices") and status == 200


def return_post(method, path, status, body):
    return method == "POST" and path.split("?")[0].endswith("/invoices") and status in (200, 201) \
        and b"original_invoice_id" in (body or b"")


def menu_entry(run, widgets, downs):
    """Opens the details' more menu and takes its entry `downs` places down."""
    run.click(widgets, "invoice:more")
    time.sleep(0.6)
    run.x("key", "--delay", "150", *(["Down"] * downs), "Return")


def scenario(run):
    origin = run.start_demo_server()
    service = Service(origin)
    service.sign_in()
    relay = e2e.Relay(origin)
    program = run.start_program(api=relay.origin)
    widgets = sign_in(run, program)
    run.shot("invoices_01_home")

    # 0. The invoices list is opened once, then left for the home screen.
    run.click(widgets, "nav:Invoices")
    program.report_at(lambda path: path == "/invoices")
    relay.wait_for("the invoices list", list_request)
    run.click(widgets, "nav:Home")
    program.report_at(lambda path: path == "/home")

    # 1. A receipt scanned away from the till opens its sale.
    sale = service.invoice("INV-000001")
    widgets = scan(run, program, "TAVLINO:sale:INV-000001", sale["id"])
    run.shot("invoices_02_details_from_scan")

    # 2. One piece of the first line comes back in cash.
    asked = len(relay.seen)
    line = sale["items"][0]
    run.click(widgets, "invoice:makeReturn")
    _, _, widgets = program.report_at(lambda path: path == f"/invoices/{sale['id']}/return")
    widgets = until_named(program, widgets, f"invoice:plus{line['id']}")
    time.sleep(0.5)
    run.click(widgets, f"invoice:plus{line['id']}")
    time.sleep(0.4)
    run.shot("invoices_03_return")
    run.click(widgets, "invoice:saveReturn")
    program.report_at(lambda path: path == f"/invoices/{sale['id']}")
    eventually(lambda: len(service.returns_of(sale["id"])) == 1, "the return at the server")
    saved = service.returns_of(sale["id"])[0]
    refund = round(float(line["total"]) / float(line["quantity"]), 2)
    if abs(float(saved["total"]) - refund) > 0.005 or abs(float(saved["payments"][0]["amount"]) - refund) > 0.005:
        raise Failure(f"the return refunds {saved['total']} / {saved['payments']}, not {refund}")
    source = service.invoice("INV-000001")
    if abs(float(source["returned_total"]) - refund) > 0.005:
        raise Failure(f"the sale shows {source['returned_total']} returned")
    time.sleep(1.0)
    run.shot("invoices_04_net_after_returns")

    # 3. Back in the invoices section, the list asks for its rows again, after the return.
    saved_at = relay.seen.index(relay.wait_for("the return", return_post, since=asked))
    run.x("key", "alt+Left")
    location, _, widgets = program.report_at(lambda path: path in ("/home", "/invoices"))
    if location.split("?")[0] != "/invoices":
        run.click(widgets, "nav:Invoices")
        _, _, widgets = program.report_at(lambda path: path == "/invoices")
    relay.wait_for("the invoices list asked again after the return", list_request, since=saved_at + 1)
    time.sleep(0.8)
    run.shot("invoices_05_list_reloaded")
    run.click(widgets, "nav:Home")
    program.report_at(lambda path: path == "/home")

    # 4. The partly paid sale takes the rest: the sheet opens with the due, Enter saves it.
    partial = service.invoice("INV-000002")
    widgets = scan(run, program, "TAVLINO:sale:INV-000002", partial["id"])
    menu_entry(run, widgets, 1)
    widgets = until_named(program, {}, "save")
    time.sleep(0.8)
    run.shot("invoices_06_payment_sheet")
    run.click(widgets, "save")
    eventually(lambda: service.invoice("INV-000002")["payment_status"] == "paid", "the partial sale paid")
    time.sleep(0.8)
    run.shot("invoices_07_paid")

    # 5. The sale on credit is cancelled with a reason (menu: payment, return, cancel).
    credit = service.invoice("INV-000003")
    widgets = scan(run, program, "TAVLINO:sale:INV-000003", credit["id"])
    menu_entry(run, widgets, 3)
    time.sleep(1.0)
    run.x("type", "--delay", "150", "Typed twice")
    run.x("key", "Return")
    eventually(lambda: service.invoice("INV-000003")["status"] == "cancelled", "the sale cancelled")
    if service.invoice("INV-000003").get("cancel_reason") != "Typed twice":
        raise Failure("the cancel reason did not reach the server")
    time.sleep(0.8)
    run.shot("invoices_08_cancelled")

    print(f"invoices passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
