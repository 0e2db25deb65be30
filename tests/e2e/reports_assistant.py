#!/usr/bin/env python3
"""The home dashboard, the reports and the assistant driven through the real program against
the demo server.

A few sales are recorded on the server first. The cashier finds neither Reports nor the
assistant among the sections. The owner lands on the home screen and follows a shortcut, opens
the reports hub and the sales report, prints it with no printer (the A4 document is saved and
read back by pdftotext), groups it by product, turns to page 2 and exports it (the save
dialog's proposed name is accepted in the working folder, and openpyxl reads the workbook
back), switches the balances report
to the other side, and asks the assistant a question; with the server stopped the next question
fails with a toast, and once the server is back it is asked again and answered. The
program talks to the server through a small recording relay here, so what it asked for (page 2,
the question) is checked on the server's side. Keys are typed at a person's pace: faster bursts
read as a barcode scan and never reach the field. Pictures of each step go under
<build>/screenshots/e2e as reports_*.png.

Usage: reports_assistant.py <build folder> <source folder> (see lib/e2e.py)
"""
import glob
import json
import os
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

# Debian's python3 carries openpyxl; the workbook's cells as JSON rows.
READ_BOOK = """
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([list(row) for row in sheet.iter_rows(values_only=True)], default=str))
"""



def record_sales(api):
    owner = e2e.Api(api).sign_in(device_name="e2e")

    def sell(product, quantity, price):
        owner.call("POST", "/invoices", {
            "uuid": str(uuid.uuid4()), "type": "sale", "warehouse_id": 1,
            "items": [{"product_id": product, "quantity": quantity, "unit_price": price}],
            "payments": [{"method": "cash", "amount": quantity * price * 1.14}]})

    for product, quantity, price in ((1, 2, 180), (2, 1, 95), (3, 3, 40), (1, 1, 180)):
        sell(product, quantity, price)
    # Enough different products that the sales by product run past one page of ten.
    sold = 3
    for product in range(4, 60):
        if sold >= 14:
            break
        try:
            sell(product, 1, 50)
            sold += 1
        except urllib.error.HTTPError:
            continue  # a product with nothing in stock, or one sold by its variants
    if sold < 12:
        raise Failure(f"only {sold} products could be sold on the demo server")


def query_of(path):
    parts = urllib.parse.urlsplit(path)
    return parts.path, dict(urllib.parse.parse_qsl(parts.query))


def go(program, run, widgets, name, path, tries=3):
    # On a loaded machine a screen that fills itself in can rebuild a tile between the press
    # and the release, and the click is lost: a click that moved nothing is made again.
    for attempt in range(tries):
        run.click(widgets, name)
        try:
            _, _, widgets = program.report_at(lambda at: at == path, timeout=10 if attempt + 1 < tries else 20)
            return widgets
        except Failure:
            if attempt + 1 == tries:
                run.shot("reports_00_never_reached_" + path.strip("/").replace("/", "_"))
                raise


def scenario(run):
    api = run.start_demo_server()
    record_sales(api)
    relay = e2e.Relay(api)
    # The save dialog opens in the working folder: the scratch folder, so the export lands there.
    program = run.start_program(api=relay.origin, cwd=run.scratch)
    widgets = run.choose_english(program)

    # 1. The cashier has neither the reports nor the assistant.
    _, sections, widgets = run.sign_in(program, widgets, "cashier@tavlino.test", "cashier1234", "reports_00_sign_in_failed")
    if "Reports" in sections or "AI assistant" in sections:
        raise Failure(f"the cashier sees {sections}")
    run.click(widgets, "userMenu")
    run.x("key", "--delay", "150", "Up", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")

    # 2. The owner's home: figures, chart and a shortcut that replaces the location.
    _, sections, widgets = run.sign_in(program, widgets, failed_shot="reports_00_sign_in_failed")
    if "Reports" not in sections or "AI assistant" not in sections:
        raise Failure(f"the owner sees {sections}")
    if "quick:/pos" not in widgets:
        _, _, widgets = program.report_at(lambda at: at == "/home")
    time.sleep(1.5)
    run.shot("reports_01_home")
    for name in ("quick:/pos", "quick:/purchases", "quick:/products/new", "quick:/contacts", "quick:/hr/kiosk"):
        if name not in widgets:
            raise Failure(f"the home screen lacks {name}; saw {sorted(widgets)}")
    widgets = go(program, run, widgets, "quick:/contacts", "/contacts")

    # 3. The hub and the sales report, printed with no printer at hand.
    widgets = go(program, run, widgets, "nav:Reports", "/reports")
    run.shot("reports_02_hub")
    for path in ("/reports/sales", "/reports/balances", "/reports/payroll"):
        if path not in widgets:
            raise Failure(f"the hub lacks {path}; saw {sorted(widgets)}")
    widgets = go(program, run, widgets, "/reports/sales", "/reports/sales")
    time.sleep(1.5)
    run.shot("reports_03_sales")

    run.click(widgets, "reportPrint")
    home = glob.glob(os.path.join(run.scratch, "home-*"))[0]
    saved = os.path.join(home, "Documents", "Tavlino", "Sales.pdf")
    deadline = time.monotonic() + 20
    while not os.path.exists(saved) and time.monotonic() < deadline:
        time.sleep(0.3)
    if not os.path.exists(saved):
        raise Failure("printing with no printer saved no PDF at " + saved)
    time.sleep(0.5)
    text = subprocess.run(["pdftotext", saved, "-"], capture_output=True, text=True, check=True).stdout
    if "Sales" not in text or time.strftime("%Y-%m-") not in text:
        raise Failure("the printed report lacks its title or period: " + text[:300])
    run.shot("reports_04_printed")

    # 3b. Grouped by product the sales run to a second page, which is asked for by number.
    asked = len(relay.seen)
    run.click(widgets, "reportGroup")
    time.sleep(0.5)
    run.x("key", "--delay", "200", "Down", "Down", "Return")

    def sales_by(group, page=None):
        def test(method, path, status, _):
            where, query = query_of(path)
            return (method == "GET" and where.endswith("/reports/sales") and status == 200
                    and query.get("group") == group and (page is None or query.get("page") == page))
        return test

    relay.wait_for("the sales by product", sales_by("product"), since=asked)
    widgets = program.settled("/reports/sales")
    run.shot("reports_04b_sales_by_product")
    run.click(widgets, "pageNext")
    relay.wait_for("page 2 of the sales by product", sales_by("product", "2"), since=asked)
    time.sleep(1.5)
    run.shot("reports_04c_sales_by_product_page_2")

    # 3c. The export, saved under the name the dialog proposes, read back by openpyxl.
    before = set(run.windows())
    run.click(widgets, "reportExport")
    deadline = time.monotonic() + 20
    dialog = None
    while dialog is None and time.monotonic() < deadline:
        time.sleep(0.3)
        dialog = next(iter(set(run.windows()) - before), None)
    if dialog is None:
        run.shot("reports_00_no_save_dialog")
        raise Failure("exporting opened no save dialog")
    time.sleep(1.0)
    run.shot("reports_04d_export_dialog")
    run.x("windowfocus", "--sync", dialog)
    run.x("key", "Return")
    deadline = time.monotonic() + 20
    books = []
    while not books and time.monotonic() < deadline:
        time.sleep(0.3)
        books = glob.glob(os.path.join(run.scratch, "*.xlsx"))
    if not books:
        run.shot("reports_00_no_workbook")
        raise Failure("the export saved no workbook in " + run.scratch)
    time.sleep(0.5)
    cells = json.loads(subprocess.run(
        ["/usr/bin/python3", "-c", READ_BOOK, books[0]], capture_output=True, text=True, check=True).stdout)
    texts = [value for row in cells for value in row if isinstance(value, str)]
    if not any(text.startswith("Period: ") for text in texts):
        raise Failure(f"the workbook lacks its period: {cells[:6]}")
    header = next((i for i, row in enumerate(cells) if "Name" in row and "Total" in row), None)
    if header is None:
        raise Failure(f"the workbook lacks its headers: {cells[:8]}")
    total = cells[header].index("Total")
    rows = [row for row in cells[header + 1:] if isinstance(row[total], (int, float))]
    if not rows:
        raise Failure(f"the workbook's totals are not numbers: {cells[header:header + 4]}")

    # 4. Balances, switched to what the store owes.
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda at: at == "/reports")
    widgets = go(program, run, widgets, "/reports/balances", "/reports/balances")
    x, y = widgets["balanceSide"]
    run.x("mousemove", "--sync", str(x + 80), str(y), "click", "1")
    time.sleep(1.5)
    run.shot("reports_05_balances_creditors")

    # 5. The assistant answers from the store's figures; with the server gone, a toast.
    widgets = go(program, run, widgets, "nav:AI_assistant", "/assistant")
    # The section slides in as it is reported, so the field's reported place can be off: the
    # question field runs along the window's foot, left of the send button.
    time.sleep(1.0)
    wx, wy, ww, wh = run.windows()[run.window()]
    field = (str(wx + ww // 2), str(wy + wh - 45))
    run.x("mousemove", "--sync", *field, "click", "1")
    run.type_as_person("How are sales today?")
    run.x("key", "Return")

    def asked_assistant(question, answered):
        def test(method, path, status, body):
            if method != "POST" or not path.endswith("/assistant") or (status == 200) != answered:
                return False
            return json.loads(body or b"{}").get("message") == question
        return test

    relay.wait_for("the question", asked_assistant("How are sales today?", True))
    program.next_with("/assistant", "bubble:model", timeout=20)
    run.shot("reports_06_assistant")

    server = next(child for child in run.children
                  if child is not program.process and getattr(child, "args", [""])[0].endswith("tavlino-demo-server"))
    server.terminate()
    server.wait(timeout=10)
    run.x("mousemove", "--sync", *field, "click", "1")
    run.x("key", "ctrl+a")
    run.type_as_person("And profit?")
    run.x("key", "Return")
    relay.wait_for("the question that failed", asked_assistant("And profit?", False))
    program.next_with("/assistant", "toastClose", timeout=20)
    run.shot("reports_07_assistant_offline")

    # The server back on its own port and data: the same question, asked again, is answered.
    asked = len(relay.seen)
    again = subprocess.Popen(server.args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run.children.append(again)
    e2e.wait_for_port(urllib.parse.urlsplit(api).port)
    run.x("mousemove", "--sync", *field, "click", "1")
    run.type_as_person("And profit?")
    run.x("key", "Return")
    relay.wait_for("the failed question asked again", asked_assistant("And profit?", True), since=asked)
    time.sleep(1.0)
    run.shot("reports_08_assistant_back")
    print(f"reports passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
