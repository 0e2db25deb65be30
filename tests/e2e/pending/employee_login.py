#!/usr/bin/env python3
"""An employee with a sign-in account, made and used through the real program.

The owner adds an employee from the HR screen: a role made on the spot from the role picker
(with the sales group ticked), a new branch made from the branch picker, a login with a typed
password. That person then signs in with the password and sees the role's sections. Back as the
owner, the employee's profile records a punch, sets a sales target and prints the badge; an edit
that switches the login off disables the account on the server. Pictures of each step go under
<build>/screenshots/e2e as employee_*.png.

Usage: employee_login.py <build folder> <source folder> (see lib/e2e.py)

Kept out of the test run (tests/e2e/*.py only) until it passes whole: it runs through the form,
the role and branch made on the spot and the new user's sign-in; the profile steps are not yet
through.
"""
import json
import os
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

SIGNED_OUT = ("/login", "/splash", "/language")
TYPING = "160"  # ms a key: a person typing, not a scanner
NAME = "Omar Nabil"
EMAIL = "omar@shop.test"
PASSWORD = "omarpass1"


# ---- helpers shared with the other walk-throughs (to move into lib/ with them)

def api_call(origin, method, path, token=None, body=None):
    request = urllib.request.Request(origin + "/backend/api" + path, method=method,
                                     data=None if body is None else json.dumps(body).encode())
    request.add_header("Accept", "application/json")
    request.add_header("Accept-Language", "en")
    if body is not None:
        request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.loads(reply.read())


def eventually(what, test, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = test()
        except OSError:
            found = None
        if found:
            return found
        time.sleep(0.5)
    raise Failure("never saw " + what)


def showing(run, program, name, path):
    """The next report at `path` (a prefix when it ends with "/") that names `name`."""
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    accepts = (lambda p: p.startswith(path)) if path.endswith("/") else (lambda p: p == path)
    while time.monotonic() < deadline:
        try:
            _, _, widgets = program.report_at(accepts, timeout=2.0)
        except Failure:
            continue
        if name in widgets:
            return widgets
    run.shot(f"employee_00_no_{name}")
    raise Failure(f"{name} never showed at {path}; exit {program.process.poll()}; " + program._said()[-3000:])


def showing_without(run, program, gone, name, path):
    """The next report at `path` that names `name` and no longer `gone` (a dialog closed)."""
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    while time.monotonic() < deadline:
        try:
            _, _, widgets = program.report_at(lambda p: p == path, timeout=2.0)
        except Failure:
            continue
        if name in widgets and gone not in widgets:
            return widgets
    run.shot(f"employee_00_still_{gone}")
    raise Failure(f"{gone} never went from {path}")


def sign_in(run, program, widgets, email, password):
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", email)
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", password)
    run.x("key", "Return")
    try:
        location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    except Failure:
        run.shot("employee_00_sign_in_failed")
        raise
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return sections, widgets

# ---- end of the shared helpers


def type_into(run, widgets, name, text):
    run.click(widgets, name)
    run.x("key", "ctrl+a", "BackSpace")
    run.x("type", "--delay", TYPING, text)


def employee_named(origin, token, name):
    for row in api_call(origin, "GET", "/employees?per_page=100", token)["data"]:
        if row["name"] == name:
            return row
    return None


def scenario(run):
    origin = run.start_demo_server()
    token = api_call(origin, "POST", "/auth/login", body={"email": "owner@tavlino.test", "password": "owner1234"})["data"]["token"]
    program = run.start_program(api=origin)
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    _, widgets = sign_in(run, program, widgets, "owner@tavlino.test", "owner1234")

    # 1. The form: the name, then a branch made on the spot from the branch picker (name,
    # mobile, job title, national ID, hired on, then the picker; End picks its last entry).
    run.click(widgets, "nav:HR")
    widgets = showing(run, program, "newEmployee", "/hr")
    run.click(widgets, "newEmployee")
    widgets = showing(run, program, "employee_name", "/hr/employees/new")
    time.sleep(1.0)
    type_into(run, widgets, "employee_name", NAME)
    run.x("key", "--delay", "250", "Tab", "Tab", "Tab", "Tab", "Tab", "End")
    dialog = showing(run, program, "branchName", "/hr/employees/new")
    time.sleep(0.5)
    type_into(run, dialog, "branchName", "Nasr City")
    run.click(dialog, "branchSave")
    branch = eventually("the new branch", lambda: next((b for b in api_call(origin, "GET", "/branches", token)["data"]
                                                        if b["name"] == "Nasr City"), None))
    # The dialog stays until the session has been refreshed; the form is then made again.
    widgets = showing_without(run, program, "branchName", "employeeLogin", "/hr/employees/new")
    time.sleep(1.0)

    # 2. The login: email and password, the salary further down, then back up to the role
    # picker for a role made on the spot with the sales group ticked.
    run.click(widgets, "employeeLogin")
    widgets = showing(run, program, "employeeEmail", "/hr/employees/new")
    time.sleep(0.5)
    type_into(run, widgets, "employeeEmail", EMAIL)
    run.x("key", "Tab")
    run.x("type", "--delay", TYPING, PASSWORD)
    # Password, role, pay kind, then the salary.
    run.x("key", "--delay", "250", "Tab", "Tab", "Tab")
    run.x("type", "--delay", TYPING, "4500")
    run.x("key", "--delay", "250", "shift+Tab", "shift+Tab", "End")
    widgets = showing(run, program, "roleName", "/role-editor")
    time.sleep(0.8)
    type_into(run, widgets, "roleName", "Floor")
    run.x("key", "--delay", "200", "Tab", "Tab", "space")
    run.shot("employee_01_role_editor")
    run.click(widgets, "saveRole")
    role = eventually("the new role", lambda: next((r for r in api_call(origin, "GET", "/roles", token)["data"]
                                                    if r["name"] == "Floor"), None))
    if not role["permissions"]:
        raise Failure("the role was saved without the sales group")
    widgets = showing(run, program, "employeeSave", "/hr/employees/new")
    time.sleep(1.5)
    run.shot("employee_02_form")
    run.click(widgets, "employeeSave")
    employee = eventually("the new employee", lambda: employee_named(origin, token, NAME))
    login = employee.get("login") or {}
    if login.get("email") != EMAIL or (login.get("role") or {}).get("id") != role["id"]:
        raise Failure(f"the employee was saved with the login {login}")
    if employee.get("branch_id") != branch["id"] or branch["id"] not in login.get("branch_ids", []):
        raise Failure(f"the new branch was not chosen: {employee.get('branch_id')}, {login.get('branch_ids')}")

    # 4. The new person signs in with the typed password and sees the role's sections.
    widgets = showing(run, program, "userMenu", "/hr")
    run.click(widgets, "userMenu")
    time.sleep(0.8)
    run.x("key", "--delay", "200", "Up", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    sections, widgets = sign_in(run, program, widgets, EMAIL, PASSWORD)
    run.shot("employee_03_signed_in")
    if "HR" in sections or not any(s in sections for s in ("Point_of_sale", "Sell", "POS", "Invoices")):
        raise Failure(f"the new user sees {sections}")
    run.click(widgets, "userMenu")
    time.sleep(0.8)
    run.x("key", "--delay", "200", "Up", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    _, widgets = sign_in(run, program, widgets, "owner@tavlino.test", "owner1234")

    # 5. The profile: a punch, a target, the badge; then an edit that switches the login off.
    run.click(widgets, "nav:HR")
    widgets = showing(run, program, "newEmployee", "/hr")
    time.sleep(1.0)
    run.x("key", "ctrl+k")
    run.x("type", "--delay", TYPING, NAME)
    time.sleep(1.5)
    run.x("key", "--delay", "300", "Down", "Return")
    widgets = showing(run, program, "profilePunch", f"/hr/employees/{employee['id']}")
    run.shot("employee_04_profile")
    run.click(widgets, "profilePunch")
    widgets = showing(run, program, "punchRecord", f"/hr/employees/{employee['id']}")
    run.click(widgets, "punchRecord")
    eventually("the punch", lambda: (employee_named(origin, token, NAME).get("today") or {}).get("check_in"))
    widgets = showing(run, program, "setTarget", f"/hr/employees/{employee['id']}")
    run.click(widgets, "setTarget")
    widgets = showing(run, program, "promptField", f"/hr/employees/{employee['id']}")
    run.x("type", "--delay", TYPING, "30000")
    run.x("key", "Return")
    eventually("the target", lambda: api_call(origin, "GET", f"/employees/{employee['id']}", token)
               ["data"]["kpis"].get("sales_target") == 30000)
    widgets = showing(run, program, "printBadge", f"/hr/employees/{employee['id']}")
    run.click(widgets, "printBadge")
    time.sleep(2.0)
    run.shot("employee_05_badge")
    run.click(widgets, "editEmployee")
    widgets = showing(run, program, "employeeLogin", f"/hr/employees/{employee['id']}/edit")
    time.sleep(1.0)
    run.click(widgets, "employeeLogin")
    time.sleep(0.5)
    run.click(widgets, "employeeSave")
    eventually("the login switched off", lambda: not employee_named(origin, token, NAME)["login"]["is_active"])
    try:
        api_call(origin, "POST", "/auth/login", body={"email": EMAIL, "password": PASSWORD})
    except urllib.error.HTTPError:
        pass
    else:
        raise Failure("the switched-off login still signs in")
    run.shot("employee_06_after_edit")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
