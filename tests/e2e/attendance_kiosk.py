#!/usr/bin/env python3
"""Roles, punches and the attendance kiosk driven through the real program against the demo
server.

The owner makes a role on the roles screen and punches an employee in from the HR screen's
table at "Another time" (a time still to come is refused, one just gone is recorded), then out
"Now", and edits that day on the attendance tab to a leave. Then the owner opens the kiosk from the home screen's quick actions; a badge typed by a scanner
(a key every millisecond or so, then Enter) punches the employee in at the service. The server is then stopped:
the next scan is matched against the synced employees and kept in the outbox; once the server
is back one "Sync now" records it as the employee's check-out, at the instant of the scan, and
a second sync records nothing more. Pictures go under <build>/screenshots/e2e as kiosk_*.png.

Usage: attendance_kiosk.py <build folder> <source folder> (see lib/e2e.py)
"""
import datetime
import glob
import os
import sqlite3
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

KARIM = 3
KARIM_BADGE = "8ab77947-9c96-47ad-a0ad-f12229c6d546.8b9347cb1a601505"
YOUSSEF = 6


def today(service, employee_id):
    """The employee's attendance record of today at the service, or None."""
    day = datetime.date.today().isoformat()
    for row in service.api.call("GET", f"/attendance?from={day}&to={day}&per_page=100")["data"]:
        if row["employee_id"] == employee_id:
            return row
    return None


def make_role(run, program, service, widgets):
    run.click(widgets, "nav:Roles_&_permissions")
    widgets = program.next_with("/staff", "newRole")
    run.shot("kiosk_00_roles")
    run.click(widgets, "newRole")
    widgets = program.next_with("/role-editor", "roleName")
    run.click(widgets, "roleName")
    run.x("type", "--delay", "150", "Gate")
    run.click(widgets, "saveRole")
    e2e.eventually(lambda: any(role["name"] == "Gate" for role in service.api.call("GET", "/roles")["data"]), "the new role saved")
    return program.next_with("/staff", "newRole")


def punch(run, program, service, widgets, field):
    name = f"punch:{YOUSSEF}"
    run.click(widgets, name)
    widgets = program.next_with("/hr", "punchRecord")
    run.click(widgets, "punchRecord")
    e2e.eventually(lambda: today(service, YOUSSEF) is not None and today(service, YOUSSEF)[field], f"Youssef's {field}")
    return program.next_with("/hr", name)


def local_time(iso):
    """An instant from the service as the program's clock reads it."""
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).astimezone()


def choose_time(run, program, widgets, when):
    """Opens the punch dialog's time and sets it to `when` (hours and minutes)."""
    run.click(widgets, "punchTime")
    widgets = program.next_with("/hr", "timePickerEdit")
    run.click(widgets, "timePickerEdit")
    # The 24-hour field: typing adds to a section rather than replacing it, so each section is
    # emptied first; the colon moves on to the minutes.
    run.x("key", "--delay", "150", "Home", "Delete", "Delete")
    run.x("type", "--delay", "150", when.strftime("%H:"))
    run.x("key", "--delay", "150", "Delete", "Delete")
    run.x("type", "--delay", "150", when.strftime("%M"))
    run.click(widgets, "timePickerConfirm")
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    while "timePickerEdit" in widgets:
        if time.monotonic() > deadline:
            raise Failure("the time picker never closed")
        _, _, widgets = program.report_at(lambda p: p == "/hr")
    return widgets


def punch_in_at_another_time(run, program, service, widgets):
    """"Another time": a time still to come is refused and nothing is sent; a minute or two
    ago is recorded as the check-in."""
    run.click(widgets, f"punch:{YOUSSEF}")
    widgets = program.next_with("/hr", "punchMode")
    # The second segment, "Another time", is on the right of the bar's centre in English.
    x, y = widgets["punchMode"]
    run.x("mousemove", "--sync", str(x + 60), str(y), "click", "1")
    widgets = program.next_with("/hr", "punchTime")
    now = datetime.datetime.now().astimezone()
    later = min(now + datetime.timedelta(minutes=30), now.replace(hour=23, minute=59))
    if (later.hour, later.minute) > (now.hour, now.minute):
        widgets = choose_time(run, program, widgets, later)
        if "punchError" not in widgets:
            run.shot("kiosk_00_not_refused")
            raise Failure(f"{later:%H:%M} was not refused at {now:%H:%M}")
        run.shot("kiosk_00_punch_refused")
        run.click(widgets, "punchRecord")
        time.sleep(2.0)
        if today(service, YOUSSEF) is not None:
            raise Failure("a refused check-in reached the service")
    earlier = max(now - datetime.timedelta(minutes=2), now.replace(hour=0, minute=0))
    widgets = choose_time(run, program, widgets, earlier)
    if "punchError" in widgets:
        raise Failure(f"{earlier:%H:%M} was refused at {now:%H:%M}")
    run.click(widgets, "punchRecord")
    e2e.eventually(lambda: today(service, YOUSSEF) is not None and today(service, YOUSSEF)["check_in"], "Youssef's check-in")
    recorded = local_time(today(service, YOUSSEF)["check_in"])
    if (recorded.hour, recorded.minute) != (earlier.hour, earlier.minute):
        raise Failure(f"the check-in is {recorded:%H:%M}, not the chosen {earlier:%H:%M}")
    return program.next_with("/hr", f"punch:{YOUSSEF}")


def edit_to_leave(run, program, service, widgets):
    """The day just punched, edited on the attendance tab to a leave."""
    record = today(service, YOUSSEF)
    edit = f"editAttendance:{record['id']}"
    run.click(widgets, "deskTabs:1")
    widgets = program.next_with("/hr", edit)
    run.click(widgets, edit)
    widgets = program.next_with("/hr", "status:leave")
    run.click(widgets, "status:leave")
    # A leave has no times: the dialog shrinks and its Save moves.
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    while "checkInTime" in widgets:
        if time.monotonic() > deadline:
            raise Failure("the times stayed for a leave")
        _, _, widgets = program.report_at(lambda p: p == "/hr")
    run.shot("kiosk_00_edit_to_leave")
    run.click(widgets, "save")
    try:
        e2e.eventually(lambda: today(service, YOUSSEF)["status"] == "leave", "Youssef's day recorded as a leave")
    except Failure:
        run.shot("kiosk_00_leave_not_saved")
        raise Failure(f"the day stayed {today(service, YOUSSEF)}")
    return program.next_with("/hr", edit)


def local_rows(db_path, table, where=""):
    """How many rows the program's local database holds in `table`."""
    with sqlite3.connect(f"file:{db_path}?mode=ro", uri=True, timeout=10) as db:
        return db.execute(f"SELECT COUNT(*) FROM {table} {where}").fetchone()[0]


def scan(run, badge):
    """A keyboard-mode scanner: every character a few milliseconds apart, then Enter, in one
    burst (a second xdotool could start past the gap that ends a code on a loaded machine)."""
    names = {"-": "minus", ".": "period"}
    run.window()
    run.burst([names.get(c, c) for c in badge] + ["Return"], 2)


def scan_until(run, badge, done, what):
    """Scans until `done`: a loaded machine can stretch a scanner's keys apart, and the
    person at a real kiosk scans again too. The instant of the scan that did it."""
    for attempt in range(3):
        scanned = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        scan(run, badge)
        try:
            e2e.eventually(done, what, timeout=8)
            return scanned
        except Failure:
            run.shot(f"kiosk_missed_{what.replace(' ', '_')}_{attempt}")
    raise Failure("never saw " + what)


def scenario(run):
    service = run.demo_server()
    service.api.sign_in()
    data_home = os.path.join(run.scratch, "data-home")
    program = run.start_program(api=service.origin, env={"XDG_DATA_HOME": data_home})
    _, _, widgets = run.sign_in(program, run.choose_english(program))
    # A role made on the spot, then Youssef punched in at another time and out "Now" from the
    # HR table, and that day edited to a leave.
    widgets = make_role(run, program, service, widgets)
    run.click(widgets, "nav:HR")
    widgets = program.next_with("/hr", f"punch:{YOUSSEF}")
    widgets = punch_in_at_another_time(run, program, service, widgets)
    widgets = punch(run, program, service, widgets, "check_out")
    run.shot("kiosk_00_hr")
    widgets = edit_to_leave(run, program, service, widgets)
    run.click(widgets, "nav:Home")
    widgets = program.next_with("/home", "quick:/hr/kiosk")
    # The first pull brings the employees down, which the offline fallback matches against.
    found = []
    e2e.eventually(lambda: found.extend(glob.glob(os.path.join(data_home, "**", "tavlino.db"), recursive=True)) or found,
               "the local database")
    db_path = found[0]
    e2e.eventually(lambda: local_rows(db_path, "employees", f"WHERE key = {KARIM}") == 1, "Karim pulled into the device",
               timeout=e2e.STEP_TIMEOUT)
    run.click(widgets, "quick:/hr/kiosk")
    _, _, widgets = program.report_at(lambda path: path == "/hr/kiosk")

    # 1. Online: the scan reaches the service and punches Karim in.
    if today(service, KARIM) is not None:
        raise Failure("Karim was punched before the scan")
    punched_in = lambda: today(service, KARIM) is not None and today(service, KARIM)["check_in"]  # noqa: E731
    scan_until(run, KARIM_BADGE, punched_in, "the scan punch Karim in")
    run.shot("kiosk_01_online")

    # 2. Offline: the punch waits in the outbox with the instant it was scanned.
    service.stop()
    queued = local_rows(db_path, "outbox")
    scanned = scan_until(run, KARIM_BADGE, lambda: local_rows(db_path, "outbox") == queued + 1,
                         "the offline punch queued")
    run.shot("kiosk_02_offline")

    # 3. Back online: one sync records the check-out once.
    service.start()
    service.api.sign_in()
    if today(service, KARIM)["check_out"]:
        raise Failure("the offline scan reached the service without a sync")
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda path: path != "/hr/kiosk")
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    run.click(widgets, "/settings/sync")
    _, _, widgets = program.report_at(lambda path: path == "/settings/sync")
    run.click(widgets, "syncNow")
    e2e.eventually(lambda: bool(today(service, KARIM)["check_out"]), "the queued punch recorded as the check-out")
    out = datetime.datetime.fromisoformat(today(service, KARIM)["check_out"].replace("Z", "+00:00"))
    if abs((out - scanned).total_seconds()) > 20:
        raise Failure(f"the check-out {out} is not the instant of the scan {scanned}")
    record = today(service, KARIM)
    run.click(widgets, "syncNow")
    time.sleep(2.0)
    if today(service, KARIM) != record:
        raise Failure("a second sync changed the record again")
    run.shot("kiosk_03_synced")

    print(f"attendance kiosk passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
