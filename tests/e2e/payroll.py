#!/usr/bin/env python3
"""Payroll driven through the real program against the demo server.

The owner opens HR → Payroll (the month is worked out on opening), books a bonus for Karim
(his net grows by it), pays Mona's salary, steps back a month and pays Sami's with "Salary
month" (the service holds the month's last day), books a mass bonus for everyone, pays all of
the month's drafts (every row "Paid") and prints Karim's slip, which with no printer is saved
as a PDF and read back with pdftotext. Pictures go under <build>/screenshots/e2e as
payroll_*.png.

Usage: payroll.py <build folder> <source folder> (see lib/e2e.py)
"""
import calendar
import datetime
import json
import os
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

# --- helpers shared with the other HR scripts, kept together so a common module can replace them
SIGNED_OUT = ("/login", "/splash", "/language")


class Api:
    """The demo server's REST interface, signed in as the owner."""

    def __init__(self, origin):
        self.origin = origin
        self.token = None
        self.token = self.call("POST", "/auth/login", {"email": "owner@tavlino.test", "password": "owner1234"})["data"]["token"]

    def call(self, method, path, body=None):
        request = urllib.request.Request(self.origin + "/backend/api" + path, method=method,
                                         data=json.dumps(body).encode() if body is not None else None,
                                         headers={"Content-Type": "application/json", "Accept": "application/json",
                                                  "Accept-Language": "en",
                                                  **({"Authorization": "Bearer " + self.token} if self.token else {})})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.load(reply)


def eventually(check, what, timeout=15):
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


def showing(program, name, path):
    """The next report at `path` that names `name`."""
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    while time.monotonic() < deadline:
        _, _, widgets = program.report_at(lambda p: p == path)
        if name in widgets:
            return widgets
    raise Failure(f"{name} never showed at {path}")


def sign_in(run, program, widgets):
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "150", "owner@tavlino.test")
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "150", "owner1234")
    run.x("key", "Return")
    location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return widgets
# --- end of shared helpers

KARIM, MONA, SAMI = 3, 2, 5


def month_text(day):
    return f"{day.year:04d}-{day.month:02d}"


def rows(api, period):
    return {row["employee_id"]: row for row in api.call("GET", f"/payrolls?period={period}&per_page=100")["data"]}


def scenario(run):
    origin = run.start_demo_server()
    api = Api(origin)
    program = run.start_program(api=origin)
    # The program's fresh home folder, where a document saved without a printer lands.
    home = next(os.path.join(run.scratch, name) for name in os.listdir(run.scratch) if name.startswith("home-"))
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    widgets = sign_in(run, program, widgets)

    today = datetime.date.today()
    this_month = month_text(today)
    previous = (today.replace(day=1) - datetime.timedelta(days=1)).replace(day=1)
    last_month = month_text(previous)

    # 1. HR → Payroll: opening works the month out.
    run.click(widgets, "nav:HR")
    widgets = showing(program, "deskTabs:2", "/hr")
    run.click(widgets, "deskTabs:2")
    eventually(lambda: KARIM in rows(api, this_month), "this month's payroll generated")
    karim = rows(api, this_month)[KARIM]
    widgets = showing(program, f"payrollPay:{karim['id']}", "/hr")
    run.shot("payroll_01_month")

    # 2. A bonus for Karim: the tab asks amount and reason, then works his salary out again.
    before = karim["net"]
    run.click(widgets, f"payrollAdjust:{karim['id']}:bonus")
    widgets = showing(program, "promptField", "/hr")
    run.click(widgets, "promptField")
    run.x("type", "--delay", "150", "250")
    run.x("key", "Return")
    time.sleep(1.0)
    run.x("type", "--delay", "150", "Eid")
    run.x("key", "Return")
    eventually(lambda: abs(rows(api, this_month)[KARIM]["net"] - (before + 250)) < 0.01, "Karim's net grown by the bonus")

    # 3. Mona's salary of this month: booked today, no choice asked.
    mona = rows(api, this_month)[MONA]
    widgets = showing(program, f"payrollPay:{mona['id']}", "/hr")
    run.click(widgets, f"payrollPay:{mona['id']}")
    widgets = showing(program, "payConfirm", "/hr")
    if "bookMonthEnd" in widgets:
        raise Failure("the current month offered a month-end booking")
    run.click(widgets, "payConfirm")
    eventually(lambda: rows(api, this_month)[MONA]["status"] == "paid", "Mona's salary paid")
    if rows(api, this_month)[MONA]["paid_at"] != today.isoformat():
        raise Failure("this month's salary was not booked today")

    # 4. Last month: Sami's salary booked at that month's end.
    widgets = showing(program, "payrollPrevious", "/hr")
    run.click(widgets, "payrollPrevious")
    eventually(lambda: SAMI in rows(api, last_month), "last month's payroll generated")
    sami = rows(api, last_month)[SAMI]
    widgets = showing(program, f"payrollPay:{sami['id']}", "/hr")
    run.click(widgets, f"payrollPay:{sami['id']}")
    widgets = showing(program, "bookMonthEnd", "/hr")
    run.shot("payroll_02_pay_past")
    run.click(widgets, "bookMonthEnd")
    time.sleep(0.5)
    run.click(widgets, "payConfirm")
    end = previous.replace(day=calendar.monthrange(previous.year, previous.month)[1]).isoformat()
    eventually(lambda: rows(api, last_month)[SAMI].get("paid_at") == end, "Sami's salary booked on " + end)

    # 5. Back to this month, a mass bonus of 100 for everyone.
    widgets = showing(program, "payrollNext", "/hr")
    run.click(widgets, "payrollNext")
    widgets = showing(program, f"payrollPay:{karim['id']}", "/hr")
    nets = {k: v["net"] for k, v in rows(api, this_month).items()}
    run.click(widgets, "payrollMass")
    widgets = showing(program, "massApply", "/hr")
    time.sleep(1.0)
    run.x("type", "--delay", "150", "100")
    time.sleep(0.5)
    run.shot("payroll_03_mass")
    run.click(widgets, "massApply")
    eventually(lambda: abs(rows(api, this_month)[KARIM]["net"] - (nets[KARIM] + 100)) < 0.01, "the mass bonus in Karim's net")

    # 6. Pay all of this month's drafts.
    widgets = showing(program, "payrollPayAll", "/hr")
    run.click(widgets, "payrollPayAll")
    widgets = showing(program, "payAllConfirm", "/hr")
    time.sleep(2.0)
    run.shot("payroll_04_pay_all")
    run.click(widgets, "payAllConfirm")
    eventually(lambda: all(row["status"] == "paid" for row in rows(api, this_month).values()), "every salary paid")
    widgets = showing(program, f"payrollPaid:{karim['id']}", "/hr")
    run.shot("payroll_05_paid")

    # 7. Karim's slip: no printer, so the A4 document is saved and read back.
    run.click(widgets, f"payrollSlip:{karim['id']}")
    slip = os.path.join(home, "Documents", "Tavlino", f"Payroll {this_month}.pdf")
    eventually(lambda: os.path.exists(slip) and os.path.getsize(slip) > 0, "the slip saved as " + slip)
    time.sleep(0.5)
    text = subprocess.run(["pdftotext", "-layout", slip, "-"], capture_output=True, text=True, check=True).stdout
    for piece in ("Base", "Bonus", "Eid", "Net", "EGP"):
        if piece not in text:
            raise Failure(f"the slip lacks {piece!r}:\n{text}")
    if text.index("Bonus") > text.index("Eid") or text.index("Eid") > text.index("Net"):
        raise Failure("the slip's rows are out of order:\n" + text)
    print(f"payroll passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "pdftotext")))
