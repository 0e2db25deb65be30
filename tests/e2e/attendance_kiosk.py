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
import json
import os
import sqlite3
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

SIGNED_OUT = ("/login", "/splash", "/language")
KARIM = 3
KARIM_BADGE = "8ab77947-9c96-47ad-a0ad-f12229c6d546.8b9347cb1a601505"
YOUSSEF = 6


class Service:
    """The demo server on a fixed port and data folder, so that it can stop and come back."""

    def __init__(self, run):
        self.run = run
        self.port = e2e.free_port()
        self.data = os.path.join(run.scratch, "server")
        self.origin = f"http://127.0.0.1:{self.port}"
        self.process = None
        self.token = None

    def start(self):
        self.process = subprocess.Popen([os.path.join(self.run.build, "tavlino-demo-server"), "--port", str(self.port),
                                         "--data", self.data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.run.children.append(self.process)
        e2e.wait_for_port(self.port)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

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

    def today(self, employee_id):
        day = datetime.date.today().isoformat()
        for row in self.call("GET", f"/attendance?from={day}&to={day}&per_page=100")["data"]:
            if row["employee_id"] == employee_id:
                return row
        return None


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


def sign_in(run, program, widgets):
    run.click(widgets, "loginEmail")
    run.x("type", "--delay", "20", "owner@tavlino.test")
    run.click(widgets, "loginPassword")
    run.x("type", "--delay", "20", "owner1234")
    run.x("key", "Return")
    location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
    if sections is None:
        raise Failure(f"signed in to {location} outside the window shell")
    return widgets


def showing(program, name, path):
    """The next report at `path` that names `name`: a dialog or a reloaded row is there."""
    deadline = time.monotonic() + e2e.STEP_TIMEOUT
    while time.monotonic() < deadline:
        _, _, widgets = program.report_at(lambda p: p == path)
        if name in widgets:
            return widgets
    raise Failure(f"{name} never showed at {path}")


def make_role(run, program, service, widgets):
    run.click(widgets, "nav:Roles_&_permissions")
    widgets = showing(program, "newRole", "/staff")
    run.shot("kiosk_00_roles")
    run.click(widgets, "newRole")
    widgets = showing(program, "roleName", "/role-editor")
    run.click(widgets, "roleName")
    run.x("type", "--delay", "150", "Gate")
    run.click(widgets, "saveRole")
    eventually(lambda: any(role["name"] == "Gate" for role in service.call("GET", "/roles")["data"]), "the new role saved")
    return showing(program, "newRole", "/staff")


def punch(run, program, service, widgets, field):
    name = f"punch:{YOUSSEF}"
    run.click(widgets, name)
    widgets = showing(program, "punchRecord", "/hr")
    run.click(widgets, "punchRecord")
    eventually(lambda: service.today(YOUSSEF) is not None and service.today(YOUSSEF)[field], f"Youssef's {field}")
    return showing(program, name, "/hr")


def local_time(iso):
    """An instant from the service as the program's clock reads it."""
    return datetime.datetime.fromisoformat(iso.replace("Z", "+00:00")).astimezone()


def choose_time(run, program, widgets, when):
    """Opens the punch dialog's time and sets it to `when` (hours and minutes)."""
    run.click(widgets, "punchTime")
    widgets = showing(program, "timePickerEdit", "/hr")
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
    widgets = showing(program, "punchMode", "/hr")
    # The second segment, "Another time", is on the right of the bar's centre in English.
    x, y = widgets["punchMode"]
    run.x("mousemove", "--sync", str(x + 60), str(y), "click", "1")
    widgets = showing(program, "punchTime", "/hr")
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
        if service.today(YOUSSEF) is not None:
            raise Failure("a refused check-in reached the service")
    earlier = max(now - datetime.timedelta(minutes=2), now.replace(hour=0, minute=0))
    widgets = choose_time(run, program, widgets, earlier)
    if "punchError" in widgets:
        raise Failure(f"{earlier:%H:%M} was refused at {now:%H:%M}")
    run.click(widgets, "punchRecord")
    eventually(lambda: service.today(YOUSSEF) is not None and service.today(YOUSSEF)["check_in"], "Youssef's check-in")
    recorded = local_time(service.today(YOUSSEF)["check_in"])
    if (recorded.hour, recorded.minute) != (earlier.hour, earlier.minute):
        raise Failure(f"the check-in is {recorded:%H:%M}, not the chosen {earlier:%H:%M}")
    return showing(program, f"punch:{YOUSSEF}", "/hr")


def edit_to_leave(run, program, service, widgets):
    """The day just punched, edited on the attendance tab to a leave."""
    record = service.today(YOUSSEF)
    edit = f"editAttendance:{record['id']}"
    run.click(widgets, "deskTabs:1")
    widgets = showing(program, edit, "/hr")
    run.click(widgets, edit)
    widgets = showing(program, "status:leave", "/hr")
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
        eventually(lambda: service.today(YOUSSEF)["status"] == "leave", "Youssef's day recorded as a leave")
    except Failure:
        run.shot("kiosk_00_leave_not_saved")
        raise Failure(f"the day stayed {service.today(YOUSSEF)}")
    return showing(program, edit, "/hr")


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
            eventually(done, what, timeout=8)
            return scanned
        except Failure:
            run.shot(f"kiosk_missed_{what.replace(' ', '_')}_{attempt}")
    raise Failure("never saw " + what)


def scenario(run):
    service = Service(run)
    service.start()
    service.sign_in()
    data_home = os.path.join(run.scratch, "data-home")
    program = run.start_program(api=service.origin, env={"XDG_DATA_HOME": data_home})
    first, _, _ = program.report_at(lambda path: True)
    if first.split("?")[0] != "/language":
        program.report_at(lambda path: path == "/language")
    run.window()
    run.x("key", "--delay", "100", "shift+Tab", "space")
    run.x("key", "Return")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    widgets = sign_in(run, program, widgets)
    # A role made on the spot, then Youssef punched in at another time and out "Now" from the
    # HR table, and that day edited to a leave.
    widgets = make_role(run, program, service, widgets)
    run.click(widgets, "nav:HR")
    widgets = showing(program, f"punch:{YOUSSEF}", "/hr")
    widgets = punch_in_at_another_time(run, program, service, widgets)
    widgets = punch(run, program, service, widgets, "check_out")
    run.shot("kiosk_00_hr")
    widgets = edit_to_leave(run, program, service, widgets)
    run.click(widgets, "nav:Home")
    widgets = showing(program, "quick:/hr/kiosk", "/home")
    # The first pull brings the employees down, which the offline fallback matches against.
    found = []
    eventually(lambda: found.extend(glob.glob(os.path.join(data_home, "**", "tavlino.db"), recursive=True)) or found,
               "the local database")
    db_path = found[0]
    eventually(lambda: local_rows(db_path, "employees", f"WHERE key = {KARIM}") == 1, "Karim pulled into the device",
               timeout=e2e.STEP_TIMEOUT)
    run.click(widgets, "quick:/hr/kiosk")
    _, _, widgets = program.report_at(lambda path: path == "/hr/kiosk")

    # 1. Online: the scan reaches the service and punches Karim in.
    if service.today(KARIM) is not None:
        raise Failure("Karim was punched before the scan")
    punched_in = lambda: service.today(KARIM) is not None and service.today(KARIM)["check_in"]  # noqa: E731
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
    service.sign_in()
    if service.today(KARIM)["check_out"]:
        raise Failure("the offline scan reached the service without a sync")
    run.x("key", "alt+Left")
    _, _, widgets = program.report_at(lambda path: path != "/hr/kiosk")
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    run.click(widgets, "/settings/sync")
    _, _, widgets = program.report_at(lambda path: path == "/settings/sync")
    run.click(widgets, "syncNow")
    eventually(lambda: bool(service.today(KARIM)["check_out"]), "the queued punch recorded as the check-out")
    out = datetime.datetime.fromisoformat(service.today(KARIM)["check_out"].replace("Z", "+00:00"))
    if abs((out - scanned).total_seconds()) > 20:
        raise Failure(f"the check-out {out} is not the instant of the scan {scanned}")
    record = service.today(KARIM)
    run.click(widgets, "syncNow")
    time.sleep(2.0)
    if service.today(KARIM) != record:
        raise Failure("a second sync changed the record again")
    run.shot("kiosk_03_synced")

    print(f"attendance kiosk passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
