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
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402


class Service(e2e.Api):
    """The service's invoices as the script reads them, signed in as the owner."""

    def invoice(self, number, kind="sale"):
        return self.call("GET", f"/invoices/find?type={kind}&number={number}")["data"]

    def returns_of(self, invoice_id):
        rows = self.call("GET", "/invoices?type=sale_return&per_page=100")["data"]
        return [row for row in rows if row.get("original_invoice_id") == invoice_id]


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
        run.burst([*keys, "Return"], 5)
        try:
            _, _, widgets = program.report_at(lambda path: path == f"/invoices/{invoice_id}", timeout=6)
            break
        except Failure:
            if attempt == attempts - 1:
                run.shot(f"invoices_00_scan_{invoice_id}_failed")
                raise
    widgets = program.showing(None, widgets, "invoice:more", timeout=10)
    time.sleep(0.8)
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
    service = Service(origin).sign_in()
    relay = e2e.Relay(origin)
    program = run.start_program(api=relay.origin)
    _, _, widgets = run.sign_in(program, run.choose_english(program), failed_shot="invoices_00_sign_in_failed")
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
    widgets = program.showing(None, widgets, f"invoice:plus{line['id']}", timeout=10)
    time.sleep(0.5)
    run.click(widgets, f"invoice:plus{line['id']}")
    time.sleep(0.4)
    run.shot("invoices_03_return")
    run.click(widgets, "invoice:saveReturn")
    program.report_at(lambda path: path == f"/invoices/{sale['id']}")
    e2e.eventually(lambda: len(service.returns_of(sale["id"])) == 1, "the return at the server")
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
    widgets = program.showing(None, {}, "save", timeout=10)
    time.sleep(0.8)
    run.shot("invoices_06_payment_sheet")
    run.click(widgets, "save")
    e2e.eventually(lambda: service.invoice("INV-000002")["payment_status"] == "paid", "the partial sale paid")
    time.sleep(0.8)
    run.shot("invoices_07_paid")

    # 5. The sale on credit is cancelled with a reason (menu: payment, return, cancel).
    credit = service.invoice("INV-000003")
    widgets = scan(run, program, "TAVLINO:sale:INV-000003", credit["id"])
    menu_entry(run, widgets, 3)
    time.sleep(1.0)
    run.x("type", "--delay", "150", "Typed twice")
    run.x("key", "Return")
    e2e.eventually(lambda: service.invoice("INV-000003")["status"] == "cancelled", "the sale cancelled")
    if service.invoice("INV-000003").get("cancel_reason") != "Typed twice":
        raise Failure("the cancel reason did not reach the server")
    time.sleep(0.8)
    run.shot("invoices_08_cancelled")

    print(f"invoices passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
