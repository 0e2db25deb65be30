#!/usr/bin/env python3
"""Roles, punches and the attendance kiosk driven through the real program against the demo
server.

The owner makes a role on the roles screen and punches an employee in and out from the HR
screen's table. Then the owner opens the kiosk from the home screen's quick actions; a badge typed by a scanner
(a key every millisecond or so, then Enter) punches the employee in at the service. The server is then stopped:
the next scan is matched against the synced employees and kept in the outbox; once the server
is back one "Sync now" records it as the employee's check-out, at the instant of the scan, and
a second sync records nothing more. Pictures go under <build>/screenshots/e2e as kiosk_*.png.

Usage: attendance_kiosk.py <build folder> <source folder> (see lib/e2e.py)
"""
import datetime
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

KARIM = 3
KARIM_BADGE = "8ab77947-9c96-47ad-a0ad-f12229c6d546.8b9347cb1a601505"
YOUSSEF = 6


class Service(e2e.DemoServer):
    def call(self, method, path, body=None):
        return self.api.call(method, path, body)

    def sign_in(self):
        self.api.sign_in()

    def today(self, employee_id):
        day = datetime.date.today().isoformat()
        for row in self.call("GET", f"/attendance?from={day}&to={day}&per_page=100")["data"]:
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
    run.type_as_person("Gate")
    run.click(widgets, "saveRole")
    e2e.eventually(lambda: any(role["name"] == "Gate" for role in service.call("GET", "/roles")["data"]), "the new role saved")
    return program.next_with("/staff", "newRole")


def punch(run, program, service, widgets, field):
    name = f"punch:{YOUSSEF}"
    run.click(widgets, name)
    widgets = program.next_with("/hr", "punchRecord")
    run.click(widgets, "punchRecord")
    e2e.eventually(lambda: service.today(YOUSSEF) is not None and service.today(YOUSSEF)[field], f"Youssef's {field}")
    return program.next_with("/hr", name)


def scan(run, badge):
    """A keyboard-mode scanner: every character a millisecond or so apart, then Enter."""
    run.window()
    run.x("type", "--delay", "1", badge)
    run.x("key", "Return")


def scan_until(run, badge, done, what):
    """Scans until `done`: a loaded machine can stretch a scanner's keys apart, and the
    person at a real kiosk scans again too."""
    for attempt in range(3):
        scan(run, badge)
        try:
            e2e.eventually(done, what, timeout=8)
            return
        except Failure:
            run.shot(f"kiosk_missed_{what.replace(' ', '_')}_{attempt}")
    raise Failure("never saw " + what)


def scenario(run):
    service = Service(run).start()
    service.sign_in()
    program = run.start_program(api=service.origin)
    _, _, widgets = run.sign_in(program, run.choose_english(program))
    # A role made on the spot, then Youssef punched in and out from the HR table ("Now").
    widgets = make_role(run, program, service, widgets)
    run.click(widgets, "nav:HR")
    widgets = program.next_with("/hr", f"punch:{YOUSSEF}")
    widgets = punch(run, program, service, widgets, "check_in")
    widgets = punch(run, program, service, widgets, "check_out")
    run.shot("kiosk_00_hr")
    run.click(widgets, "nav:Home")
    widgets = program.next_with("/home", "quick:/hr/kiosk")
    # The first pull brings the employees down, which the offline fallback matches against.
    time.sleep(3.0)
    run.click(widgets, "quick:/hr/kiosk")
    _, _, widgets = program.report_at(lambda path: path == "/hr/kiosk")
    time.sleep(1.0)

    # 1. Online: the scan reaches the service and punches Karim in.
    if service.today(KARIM) is not None:
        raise Failure("Karim was punched before the scan")
    punched_in = lambda: service.today(KARIM) is not None and service.today(KARIM)["check_in"]  # noqa: E731
    scan_until(run, KARIM_BADGE, punched_in, "the scan punch Karim in")
    run.shot("kiosk_01_online")

    # 2. Offline: the punch waits in the outbox with the instant it was scanned.
    service.stop()
    scanned = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    scan(run, KARIM_BADGE)
    time.sleep(3.0)
    run.shot("kiosk_02_offline")

    # 3. Back online: one sync records the check-out once.
    service.start()
    service.sign_in()
    if service.today(KARIM)["check_out"]:
        raise Failure("the offline scan reached the service without a sync")
    run.x("key", "alt+Left")
    time.sleep(1.0)
    _, _, widgets = program.report_at(lambda path: True)
    run.click(widgets, "nav:Settings")
    _, _, widgets = program.report_at(lambda path: path == "/settings")
    run.click(widgets, "/settings/sync")
    _, _, widgets = program.report_at(lambda path: path == "/settings/sync")
    run.click(widgets, "syncNow")
    e2e.eventually(lambda: bool(service.today(KARIM)["check_out"]), "the queued punch recorded as the check-out")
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
