#!/usr/bin/env python3
"""An employee with a sign-in account, made and used through the real program.

The owner adds an employee from the HR screen: a branch made on the spot from the branch
picker, a login with a typed password and a role made on the spot from the role picker (with
the sales group ticked). That person then signs in with the password and sees the role's
sections. Back as the owner, the employee's profile records a punch, sets a sales target and
prints the badge (with no printer it is saved as a PDF: pdftotext reads the name and job,
zbarimg the badge text from its QR code); an edit that switches the login off disables the
account on the server. Pictures of each step go under <build>/screenshots/e2e as employee_*.png.

Usage: employee_login.py <build folder> <source folder> (see lib/e2e.py)
"""
import os
import subprocess
import sys
import urllib.error

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure, eventually  # noqa: E402

NAME = "Omar Nabil"
JOB = "Floor lead"
EMAIL = "omar@shop.test"
PASSWORD = "omarpass1"
ROLE = "Floor"
BRANCH = "Nasr City"
NEW = "/hr/employees/new"
# A few sections and the permissions that show each (any one of them).
SECTIONS = {
    "POS": {"sales.create"},
    "Invoices": {"sales.view", "purchases.view"},
    "Products": {"products.view"},
    "HR": {"employees.view", "attendance.record", "attendance.view", "payroll.manage"},
    "Reports": {"reports.sales", "reports.profit", "reports.inventory", "reports.finance", "reports.hr"},
}


def employee_named(api, name):
    return next((row for row in api.call("GET", "/employees?per_page=100")["data"] if row["name"] == name), None)


def type_into(run, program, path, widgets, name, text):
    """Clicks the field `name` once the screen holds still and types `text` over what it held."""
    widgets = program.settled(path, widgets=widgets)
    run.click(widgets, name)
    run.keys("ctrl+a", "BackSpace")
    run.type_as_person(text)
    return widgets


def in_view(run, program, path, widgets, name, floor=None):
    """The screen's widgets once `name` stands inside the window: a long form is turned with
    the mouse wheel until it does (reports name what is scrolled away too). `floor` names the
    widget of a bar that covers the bottom of the page."""
    x, y, width, height = max(run.windows().values(), key=lambda g: g[2] * g[3])
    for _ in range(12):
        widgets = program.settled(path, widgets=widgets)
        top = y + 140
        bottom = (widgets[floor][1] - 50) if floor and floor in widgets else y + height - 60
        spot = widgets[name][1]
        if top <= spot <= bottom:
            return widgets
        run.x("mousemove", "--sync", str(x + width // 2), str((top + bottom) // 2))
        run.x("click", "--repeat", "3", "--delay", "80", "5" if spot > bottom else "4")
    run.shot("employee_00_out_of_view")
    raise Failure(f"{name} never came into view on {path}")


def badge_read(run, pdf):
    """(text of the page, codes read from its picture) of a saved badge; None while the file
    does not read yet (it may still be being written)."""
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
    picture = os.path.join(run.scratch, "badge")
    if subprocess.run(["pdftoppm", "-r", "300", "-png", "-singlefile", pdf, picture], capture_output=True).returncode:
        return None
    codes = e2e.read_codes(picture + ".png")
    return (text, codes) if codes else None


def scenario(run):
    origin = run.start_demo_server()
    api = e2e.Api(origin).sign_in()
    program = run.start_program(api=origin)
    widgets = run.choose_english(program)
    _, _, widgets = run.sign_in(program, widgets, failed_shot="employee_00_sign_in_failed")

    # 1. The form: name and job, then a branch made on the spot from the branch picker.
    run.click(widgets, "nav:HR")
    widgets = program.next_with("/hr", "newEmployee")
    run.click(widgets, "newEmployee")
    widgets = program.next_with(NEW, "employee_name")
    widgets = type_into(run, program, NEW, widgets, "employee_name", NAME)
    type_into(run, program, NEW, widgets, "employee_job_title", JOB)
    run.click(widgets, "employeeBranch")
    # The picker's last entry is "New branch".
    run.keys("End", "Return")
    dialog = program.next_with(NEW, "branchName")
    type_into(run, program, NEW, dialog, "branchName", BRANCH)
    run.click(dialog, "branchSave")
    branch = eventually(lambda: next((b for b in api.call("GET", "/branches")["data"] if b["name"] == BRANCH), None),
                        "the new branch")
    # The dialog stays until the session has been refreshed; the new branch is then offered as
    # an allowed branch at once.
    widgets = program.next_with(NEW, lambda seen: "branchName" not in seen and f"allowedBranch:{branch['id']}" in seen,
                                "the new branch's chip")

    # 2. The login: email and password, then a role made on the spot with the sales group ticked.
    widgets = in_view(run, program, NEW, widgets, "employeeLogin", "employeeSave")
    run.click(widgets, "employeeLogin")
    widgets = program.next_with(NEW, "employeeEmail")
    widgets = in_view(run, program, NEW, widgets, "employeeEmail", "employeeSave")
    widgets = type_into(run, program, NEW, widgets, "employeeEmail", EMAIL)
    widgets = in_view(run, program, NEW, widgets, "employeePassword", "employeeSave")
    widgets = type_into(run, program, NEW, widgets, "employeePassword", PASSWORD)
    widgets = in_view(run, program, NEW, widgets, "employee_base_salary", "employeeSave")
    widgets = type_into(run, program, NEW, widgets, "employee_base_salary", "4500")
    widgets = in_view(run, program, NEW, widgets, "employeeRole", "employeeSave")
    run.click(widgets, "employeeRole")
    # The picker's last entry is "New role".
    run.keys("End", "Return")
    widgets = program.next_with("/role-editor", "roleName")
    type_into(run, program, "/role-editor", widgets, "roleName", ROLE)
    # The first permission group below the name: sales.
    run.keys("Tab", "Tab", "space")
    run.shot("employee_01_role_editor")
    run.click(widgets, "saveRole")
    role = eventually(lambda: next((r for r in api.call("GET", "/roles")["data"] if r["name"] == ROLE), None),
                      "the new role")
    if not role["permissions"]:
        raise Failure("the role was saved without the sales group")
    widgets = program.next_with(NEW, "employeeSave")
    widgets = program.settled(NEW, widgets=widgets)
    run.shot("employee_02_form")
    run.click(widgets, "employeeSave")
    employee = eventually(lambda: employee_named(api, NAME), "the new employee")
    login = employee.get("login") or {}
    if login.get("email") != EMAIL or (login.get("role") or {}).get("id") != role["id"]:
        raise Failure(f"the employee was saved with the login {login}")
    if employee.get("branch_id") != branch["id"] or branch["id"] not in login.get("branch_ids", []):
        raise Failure(f"the new branch was not chosen: {employee.get('branch_id')}, {login.get('branch_ids')}")

    # 3. The new person signs in with the typed password and sees the role's sections only.
    widgets = program.next_with("/hr", "userMenu")
    widgets = run.sign_out(program, widgets)
    _, sections, widgets = run.sign_in(program, widgets, EMAIL, PASSWORD, "employee_00_new_user_refused")
    run.shot("employee_03_signed_in")
    granted = set(role["permissions"])
    wanted = {label for label, keys in SECTIONS.items() if granted & keys}
    if "POS" not in wanted or wanted != {label for label in sections if label in SECTIONS}:
        raise Failure(f"the new user with {sorted(granted)} sees {sections}")
    widgets = run.sign_out(program, widgets)
    _, _, widgets = run.sign_in(program, widgets, failed_shot="employee_00_owner_back_refused")

    # 4. The profile, opened from the employees table: a punch, a target, the badge.
    profile = f"/hr/employees/{employee['id']}"
    run.click(widgets, "nav:HR")
    row = f"employee:{employee['id']}"
    widgets = program.next_with("/hr", row)
    widgets = program.settled("/hr", widgets=widgets)
    run.click(widgets, row)
    widgets = program.next_with(profile, "profilePunch")
    run.shot("employee_04_profile")
    run.click(widgets, "profilePunch")
    widgets = program.next_with(profile, "punchRecord")
    run.click(widgets, "punchRecord")
    eventually(lambda: (employee_named(api, NAME).get("today") or {}).get("check_in"), "the punch")
    # The page loads again after the punch, now with today's status.
    widgets = program.next_with(profile, lambda seen: "todayStatus" in seen and "punchRecord" not in seen, "the reloaded profile")
    widgets = program.settled(profile, widgets=widgets)
    run.click(widgets, "setTarget")
    widgets = program.next_with(profile, "promptField")
    type_into(run, program, profile, widgets, "promptField", "30000")
    run.keys("Return")
    eventually(lambda: api.call("GET", f"/employees/{employee['id']}")["data"]["kpis"].get("sales_target") == 30000,
               "the target")
    widgets = program.next_with(profile, lambda seen: "printBadge" in seen and "promptField" not in seen, "the badge button")
    # No printer on this machine: the badge is saved as a document. The page loads again after
    # the target and may have made its buttons anew under the pointer: a press that saved
    # nothing is made again.
    pdf = os.path.join(program.home, "Documents", "Tavlino", "badge.pdf")
    for attempt in range(3):
        widgets = program.settled(profile, widgets=widgets)
        run.click(widgets, "printBadge")
        try:
            eventually(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, "the badge saved as " + pdf,
                       timeout=10 if attempt < 2 else 20)
            break
        except Failure:
            if attempt == 2:
                raise
    text, codes = eventually(lambda: badge_read(run, pdf), "a readable badge")
    if NAME not in text or JOB not in text:
        raise Failure(f"the badge lacks the name or the job:\n{text}")
    if codes != [employee["badge"]]:
        raise Failure(f"the badge's code reads {codes}, not {employee['badge']}")
    run.shot("employee_05_badge")

    # 5. An edit from the profile that switches the login off disables it on the server.
    edit = profile + "/edit"
    run.click(widgets, "editEmployee")
    widgets = program.next_with(edit, "employeeLogin")
    widgets = in_view(run, program, edit, widgets, "employeeLogin", "employeeSave")
    run.click(widgets, "employeeLogin")
    widgets = program.next_with(edit, lambda seen: "employeeRole" not in seen, "the login fields gone")
    widgets = program.settled(edit, widgets=widgets)
    run.click(widgets, "employeeSave")
    eventually(lambda: not employee_named(api, NAME)["login"]["is_active"], "the login switched off")
    try:
        e2e.Api(origin).sign_in(EMAIL, PASSWORD)
    except urllib.error.HTTPError:
        pass
    else:
        raise Failure("the switched-off login still signs in")
    program.next_with(profile, "editEmployee")
    run.shot("employee_06_after_edit")
    print(f"employee login passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario, tools=("Xvfb", "xdotool", "import", "pdftotext", "pdftoppm", "zbarimg")))
