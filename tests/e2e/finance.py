#!/usr/bin/env python3
"""The money screen driven through the real program against the demo server.

The owner opens "Treasury & accounts", records an expense (the box's balance drops and the
expenses list holds it), moves money between two boxes, and books an expense larger than the
box after confirming the overdraft. The server is then stopped: an expense is kept in the
outbox, and once the server is back one "Sync now" books it and a second sync books nothing
more. The service's side is read over its REST interface. Pictures go under
<build>/screenshots/e2e as finance_*.png.

Usage: finance.py <build folder> <source folder> (see lib/e2e.py)
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

MAIN_BOX = 2
BANK = 1



def same_money(a, b):
    """Balances carry the till's takings in cents: equal to the cent, not to the last bit."""
    return abs(a - b) < 0.005

class Service(e2e.DemoServer):
    def call(self, method, path, body=None):
        return self.api.call(method, path, body)

    def sign_in(self):
        self.api.sign_in()

    def balance(self, account_id):
        for account in self.call("GET", "/accounts")["data"]:
            if account["id"] == account_id:
                return float(account["balance"])
        raise Failure(f"no account {account_id}")

    def expenses(self):
        return self.call("GET", "/expenses?per_page=100")["data"]


def open_finance(run, program, widgets):
    run.click(widgets, "nav:Treasury_&_accounts")
    _, _, widgets = program.report_at(lambda path: path == "/finance")
    for name in ("newExpense", "transfer"):
        if name not in widgets:
            raise Failure(f"the owner's money screen has no {name}; saw {sorted(widgets)}")
    return widgets


def expense(run, widgets, amount):
    """Opens the expense sheet (the amount has the focus) and saves it with Enter."""
    run.click(widgets, "newExpense")
    time.sleep(1.2)  # the sheet opens with a motion; the amount takes the focus at its end
    run.type_as_person(amount)
    run.x("key", "Return")


def scenario(run):
    service = Service(run).start()
    service.sign_in()
    program = run.start_program(api=service.origin)
    _, _, widgets = run.sign_in(program, run.choose_english(program))
    widgets = open_finance(run, program, widgets)
    run.shot("finance_01_cash_boxes")

    # 1. An expense within the box: the balance drops and the list holds it.
    before = service.balance(MAIN_BOX)
    count = len(service.expenses())
    expense(run, widgets, "250")
    e2e.eventually(lambda: same_money(service.balance(MAIN_BOX), before - 250), "the box lose 250")
    if len(service.expenses()) != count + 1 or float(service.expenses()[0]["amount"]) != 250:
        raise Failure("the expenses list does not lead with the new expense")
    run.shot("finance_02_expense_saved")

    # 2. A transfer from the first box to the second, saved with Enter.
    bank = service.balance(BANK)
    run.click(widgets, "transfer")
    time.sleep(1.2)
    run.type_as_person("100")
    run.x("key", "Return")
    e2e.eventually(lambda: same_money(service.balance(BANK), bank - 100) and same_money(service.balance(MAIN_BOX), before - 150),
               "the transfer move 100")
    run.shot("finance_03_transfer_saved")

    # 3. More than the box holds: the question, then Confirm (Tab reaches Cancel, then Confirm).
    box = service.balance(MAIN_BOX)
    expense(run, widgets, "20000")
    time.sleep(1.0)
    run.shot("finance_04_overdraft_question")
    run.window()
    run.x("key", "--delay", "150", "Tab", "Tab", "space")
    e2e.eventually(lambda: same_money(service.balance(MAIN_BOX), box - 20000), "the confirmed overdraft booked")
    run.shot("finance_05_overdraft_booked")
    # The box gets its money back from the bank (straight at the service), so that the next
    # expense is within it.
    service.call("POST", "/accounts/transfer", {"from_account_id": BANK, "to_account_id": MAIN_BOX, "amount": 20000})

    # 4. With the server stopped the expense waits in the outbox; one sync books it once.
    service.stop()
    expense(run, widgets, "40")
    time.sleep(1.5)
    run.shot("finance_06_saved_offline")
    service.start()
    service.sign_in()
    count = len(service.expenses())
    box = service.balance(MAIN_BOX)
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    run.click(widgets, "/settings/sync")
    _, _, widgets = program.report_at(lambda path: path == "/settings/sync")
    run.click(widgets, "syncNow")
    e2e.eventually(lambda: len(service.expenses()) == count + 1, "the queued expense booked")
    if not same_money(service.balance(MAIN_BOX), box - 40):
        raise Failure("the queued expense did not come from the main box")
    run.click(widgets, "syncNow")
    time.sleep(2.0)
    if len(service.expenses()) != count + 1:
        raise Failure("a second sync booked the expense again")
    run.shot("finance_07_synced")

    print(f"finance passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
