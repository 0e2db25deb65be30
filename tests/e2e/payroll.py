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
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

KARIM, MONA, SAMI = 3, 2, 5


def month_text(day):
    return f"{day.year:04d}-{day.month:02d}"


def rows(api, period):
    return {row["employee_id"]: row for row in api.call("GET", f"/payrolls?period={period}&per_page=100")["data"]}


def scenario(run):
    origin = run.start_demo_server()
    api = e2e.Api(origin).sign_in()
    program = run.start_program(api=origin)
    # The program's fresh home folder, where a document saved without a printer lands.
    home = next(os.path.join(run.scratch, name) for name in os.listdir(run.scratch) if name.startswith("home-"))
    _, _, widgets = run.sign_in(program, run.choose_english(program))

    today = datetime.date.today()
    this_month = month_text(today)
    previous = (today.replace(day=1) - datetime.timedelta(days=1)).replace(day=1)
    last_month = month_text(previous)

    # 1. HR → Payroll: opening works the month out.
    run.click(widgets, "nav:HR")
    widgets = program.next_with("/hr", "deskTabs:2")
    run.click(widgets, "deskTabs:2")
    e2e.eventually(lambda: KARIM in rows(api, this_month), "this month's payroll generated")
    karim = rows(api, this_month)[KARIM]
    widgets = program.next_with("/hr", f"payrollPay:{karim['id']}")
    run.shot("payroll_01_month")

    # 2. A bonus for Karim: the tab asks amount and reason, then works his salary out again.
    before = karim["net"]
    run.click(widgets, f"payrollAdjust:{karim['id']}:bonus")
    widgets = program.next_with("/hr", "promptField")
    run.click(widgets, "promptField")
    run.x("type", "--delay", "150", "250")
    run.x("key", "Return")
    time.sleep(1.0)
    run.x("type", "--delay", "150", "Eid")
    run.x("key", "Return")
    e2e.eventually(lambda: abs(rows(api, this_month)[KARIM]["net"] - (before + 250)) < 0.01, "Karim's net grown by the bonus")

    # 3. Mona's salary of this month: booked today, no choice asked.
    mona = rows(api, this_month)[MONA]
    # The list reloads after the bonus: click where the rows stand once it has, not where they
    # stood in a report from before.
    widgets = program.settled("/hr", widgets=program.next_with("/hr", f"payrollPay:{mona['id']}"))
    run.click(widgets, f"payrollPay:{mona['id']}")
    widgets = program.next_with("/hr", "payConfirm")
    if "bookMonthEnd" in widgets:
        raise Failure("the current month offered a month-end booking")
    run.click(widgets, "payConfirm")
    e2e.eventually(lambda: rows(api, this_month)[MONA]["status"] == "paid", "Mona's salary paid")
    if rows(api, this_month)[MONA]["paid_at"] != today.isoformat():
        raise Failure("this month's salary was not booked today")

    # 4. Last month: Sami's salary booked at that month's end.
    widgets = program.next_with("/hr", "payrollPrevious")
    run.click(widgets, "payrollPrevious")
    e2e.eventually(lambda: SAMI in rows(api, last_month), "last month's payroll generated")
    sami = rows(api, last_month)[SAMI]
    widgets = program.settled("/hr", widgets=program.next_with("/hr", f"payrollPay:{sami['id']}"))
    run.click(widgets, f"payrollPay:{sami['id']}")
    widgets = program.next_with("/hr", "bookMonthEnd")
    run.shot("payroll_02_pay_past")
    run.click(widgets, "bookMonthEnd")
    time.sleep(0.5)
    run.click(widgets, "payConfirm")
    end = previous.replace(day=calendar.monthrange(previous.year, previous.month)[1]).isoformat()
    e2e.eventually(lambda: rows(api, last_month)[SAMI].get("paid_at") == end, "Sami's salary booked on " + end)

    # 5. Back to this month, a mass bonus of 100 for everyone.
    widgets = program.next_with("/hr", "payrollNext")
    run.click(widgets, "payrollNext")
    widgets = program.settled("/hr", widgets=program.next_with("/hr", f"payrollPay:{karim['id']}"))
    nets = {k: v["net"] for k, v in rows(api, this_month).items()}
    run.click(widgets, "payrollMass")
    widgets = program.next_with("/hr", "massApply")
    time.sleep(1.0)
    run.x("type", "--delay", "150", "100")
    time.sleep(0.5)
    run.shot("payroll_03_mass")
    run.click(widgets, "massApply")
    e2e.eventually(lambda: abs(rows(api, this_month)[KARIM]["net"] - (nets[KARIM] + 100)) < 0.01, "the mass bonus in Karim's net")

    # 6. Pay all of this month's drafts.
    widgets = program.settled("/hr", widgets=program.next_with("/hr", "payrollPayAll"))
    run.click(widgets, "payrollPayAll")
    widgets = program.next_with("/hr", "payAllConfirm")
    time.sleep(2.0)
    run.shot("payroll_04_pay_all")
    run.click(widgets, "payAllConfirm")
    e2e.eventually(lambda: all(row["status"] == "paid" for row in rows(api, this_month).values()), "every salary paid")
    widgets = program.settled("/hr", widgets=program.next_with("/hr", f"payrollPaid:{karim['id']}"))
    run.shot("payroll_05_paid")

    # 7. Karim's slip: no printer, so the A4 document is saved and read back.
    run.click(widgets, f"payrollSlip:{karim['id']}")
    slip = os.path.join(home, "Documents", "Tavlino", f"Payroll {this_month}.pdf")
    e2e.eventually(lambda: os.path.exists(slip) and os.path.getsize(slip) > 0, "the slip saved as " + slip)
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
