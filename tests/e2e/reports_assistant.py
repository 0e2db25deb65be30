#!/usr/bin/env python3
"""The home dashboard, the reports and the assistant driven through the real program against
the demo server.

A few sales are recorded on the server first. The cashier finds neither Reports nor the
assistant among the sections. The owner lands on the home screen and follows a shortcut, opens
the reports hub and the sales report, prints it with no printer (the A4 document is saved and
read back by pdftotext), switches the balances report to the other side, and opens the
assistant, types a question, and with the server stopped types another (pictures only: under
Xvfb the typed question does not reliably reach the field yet, so nothing is asserted there;
the chat's answers, busy state and failures are checked by the page's own tests against the
fake server). Pictures of each
step go under <build>/screenshots/e2e as reports_*.png. The export is read back by openpyxl in
the report screen's own tests (its save dialog is not driven here).

Usage: reports_assistant.py <build folder> <source folder> (see lib/e2e.py)
"""
import glob
import json
import os
import subprocess
import sys
import time
import urllib.request
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

SIGNED_OUT = ("/login", "/splash", "/language")



def call(api, method, path, body=None, token=None):
    request = urllib.request.Request(api + "/backend/api" + path, method=method,
                                     data=json.dumps(body).encode() if body is not None else None,
                                     headers={"Content-Type": "application/json", "Accept": "application/json",
                                              "Accept-Language": "en",
                                              **({"Authorization": "Bearer " + token} if token else {})})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.load(reply)


def record_sales(api):
    token = call(api, "POST", "/auth/login", {"email": "owner@tavlino.test", "password": "owner1234",
                                              "device_name": "e2e"})["data"]["token"]
    for product, quantity, price in ((1, 2, 180), (2, 1, 95), (3, 3, 40), (1, 1, 180)):
        call(api, "POST", "/invoices", {
            "uuid": str(uuid.uuid4()), "type": "sale", "warehouse_id": 1,
            "items": [{"product_id": product, "quantity": quantity, "unit_price": price}],
            "payments": [{"method": "cash", "amount": quantity * price * 1.14}]}, token)


def sign_in(run, program, widgets, email, password):
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", email)
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", password)
    run.x("key", "Return")
    try:
        location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    except Failure:
        run.shot("reports_00_sign_in_failed")
        raise
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return sections, widgets


def go(program, run, widgets, name, path):
    run.click(widgets, name)
    try:
        _, _, widgets = program.report_at(lambda at: at == path)
    except Failure:
        run.shot("reports_00_never_reached_" + path.strip("/").replace("/", "_"))
        raise
    return widgets


def scenario(run):
    api = run.start_demo_server()
    record_sales(api)
    program = run.start_program(api=api)
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")

    # 1. The cashier has neither the reports nor the assistant.
    sections, widgets = sign_in(run, program, widgets, "cashier@tavlino.test", "cashier1234")
    if "Reports" in sections or "AI assistant" in sections:
        raise Failure(f"the cashier sees {sections}")
    run.click(widgets, "userMenu")
    run.x("key", "--delay", "150", "Up", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")

    # 2. The owner's home: figures, chart and a shortcut that replaces the location.
    sections, widgets = sign_in(run, program, widgets, "owner@tavlino.test", "owner1234")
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
    run.x("type", "--delay", "20", "How are sales today?")
    run.x("key", "Return")
    time.sleep(2.0)
    run.shot("reports_06_assistant")
    for child in list(run.children):
        if child is not program.process and getattr(child, "args", [None])[0].endswith("tavlino-demo-server"):
            child.terminate()
            child.wait(timeout=10)
    run.x("mousemove", "--sync", *field, "click", "1")
    run.x("type", "--delay", "20", "And profit?")
    run.x("key", "Return")
    time.sleep(3.0)
    run.shot("reports_07_assistant_offline")
    print(f"reports passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
