#!/usr/bin/python3
"""Writes hr.json: the demo store's employees (tied to the seed sign-ins) and a month of their
attendance. Deterministic: the same file on every run."""
import datetime
import hashlib
import json
import os

EMPLOYEES = [
    # id, user_id, name, job title, phone, start, end, salary, hired
    (1, 1, "أحمد المالك", "المالك", "01000000001", "09:00", "17:00", 0, "2022-01-01"),
    (2, 2, "منى المديرة", "مديرة الفرع", "01000000002", "09:00", "17:00", 9000, "2023-03-01"),
    (3, 3, "كريم الكاشير", "كاشير", "01000000003", "10:00", "18:00", 5500, "2024-02-15"),
    (4, 4, "Laila Cashier", "Cashier", "01000000004", "14:00", "22:00", 5500, "2024-06-01"),
    (5, 5, "سامي المخزن", "أمين مخزن", "01000000005", "08:00", "16:00", 6000, "2023-09-10"),
    (6, None, "يوسف العامل", "عامل", None, "09:00", "17:00", 4000, "2025-01-05"),
]


def uuid_of(employee_id):
    digest = hashlib.sha256(b"tavlino-demo-employee-%d" % employee_id).hexdigest()
    return "%s-%s-4%s-a%s-%s" % (digest[:8], digest[8:12], digest[13:16], digest[17:20], digest[20:32])


def badge_of(uuid):
    # The signature is the service's business; the client only reads the uuid before the dot.
    return uuid + "." + hashlib.sha256(("badge:" + uuid).encode()).hexdigest()[:16]


def main():
    employees = []
    for eid, user, name, job, phone, start, end, salary, hired in EMPLOYEES:
        uuid = uuid_of(eid)
        row = {"id": eid, "uuid": uuid, "badge": badge_of(uuid), "name": name, "job_title": job, "phone": phone,
               "shift_start": start, "shift_end": end, "base_salary": salary, "hired_at": hired,
               "is_active": True, "branch_id": 1, "user_id": user}
        employees.append(row)
    attendance = []
    day = datetime.date(2026, 11, 15)
    last = datetime.date(2026, 12, 14)
    next_id = 1
    while day <= last:
        for e in employees:
            if e["id"] == 1:
                continue
            seed = int(hashlib.sha256(("%s:%d" % (day, e["id"])).encode()).hexdigest()[:4], 16) % 20
            if day.weekday() == 4:
                status = "off"
            elif seed == 0:
                status = "absent"
            elif seed == 1:
                status = "leave"
            elif seed < 6:
                status = "late"
            else:
                status = "present"
            record = {"id": next_id, "employee_id": e["id"], "date": day.isoformat(), "status": status,
                      "check_in": None, "check_out": None, "late_minutes": 0}
            if status in ("present", "late"):
                h, m = map(int, e["shift_start"].split(":"))
                late = (seed * 7) % 40 + 5 if status == "late" else 0
                start = datetime.datetime(day.year, day.month, day.day, h, m) + datetime.timedelta(minutes=late)
                eh, em = map(int, e["shift_end"].split(":"))
                end = datetime.datetime(day.year, day.month, day.day, eh, em) + datetime.timedelta(minutes=seed)
                # Cairo is UTC+2 in winter; the demo's instants are written in UTC.
                record["check_in"] = (start - datetime.timedelta(hours=2)).strftime("%Y-%m-%dT%H:%M:%SZ")
                record["check_out"] = (end - datetime.timedelta(hours=2)).strftime("%Y-%m-%dT%H:%M:%SZ")
                record["late_minutes"] = late
            attendance.append(record)
            next_id += 1
        day += datetime.timedelta(days=1)
    out = {"employees": employees, "attendance": attendance}
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "hr.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
