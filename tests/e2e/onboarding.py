#!/usr/bin/env python3
"""A newcomer's store set-up, driven through the real program against the demo server.

First run, in English: a newcomer registers from the sign-in screen and lands in the set-up
wizard. The store type is chosen and confirmed, the address typed in the store details, a
payment method of the store's own added, the suggested categories kept but one (a name
offered twice stays in and is created once), a test receipt printed (no printer on the
machine, so it is saved as a PDF), a branch made with its opening cash and a role made in the
role editor; "Let's start" ends on Home. Every step is also shown in Arabic for a picture
before it is worked. A relay between the program and the server counts the writes: each one
happened once.

Second run, in Arabic: another newcomer registers, skips the whole setup after confirming,
lands on Home having written nothing, and a restart on the same home goes straight to Home.

Pictures go under <build>/screenshots/e2e as onboarding_*.png.

Usage: onboarding.py <build folder> <source folder> (see lib/e2e.py)
"""
import collections
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
import e2e  # noqa: E402
from e2e import Failure  # noqa: E402

WIZARD = "/onboarding"
PASSWORD = "newcomer123"
WRITES = ("POST", "PUT", "PATCH", "DELETE")


def register(run, program, widgets, store, name, email):
    """From the sign-in screen, through the register form, to wherever the new store lands."""
    run.click(widgets, "loginRegister")
    widgets = program.next_with("/register", "registerSubmit")
    widgets = program.settled("/register", widgets=widgets)
    for field, text in (("register_store_name", store), ("register_name", name), ("register_phone", "01012345678"),
                        ("register_email", email), ("register_password", PASSWORD)):
        run.click(widgets, field)
        run.x("type", "--delay", "40", text)
    run.click(widgets, "registerSubmit")
    location, _, widgets = program.report_at(lambda path: path not in ("/register",) + e2e.SIGNED_OUT)
    if location.split("?")[0] != WIZARD:
        raise Failure(f"a new store landed on {location}, not the set-up")
    return widgets


def writes(relay):
    """(method, path without query) of every write the program sent, sign-in and sign-up aside."""
    return [(m, p.split("?")[0].replace("/backend/api", "", 1)) for m, p, _, _ in relay.seen
            if m in WRITES and "/auth/" not in p]


def arrive(program, widgets, wanted):
    """The wizard's widgets once the step holding `wanted` shows and has stopped moving."""
    widgets = program.showing(WIZARD, widgets, wanted)
    return program.settled(WIZARD, widgets=widgets)


def into_view(run, program, widgets, name):
    """The wizard's widgets with `name` above the bottom bar: a long step column is scrolled
    down on its scroll bar (a wheel over the column could turn a dropdown instead)."""
    widgets = program.settled(WIZARD, widgets=widgets)
    bar = widgets.get("onboardingSkip") or widgets.get("onboardingBack")
    limit = bar[1] - 30 if bar else 10 ** 6

    def seen(report):
        return name in report and report[name][1] < limit

    if seen(widgets):
        return widgets
    x, y, width, height = run.windows()[run.window()]
    run.x("mousemove", "--sync", str(x + width - 6), str(y + height // 2), "click", "--repeat", "20", "--delay", "30", "5")
    return program.settled(WIZARD, widgets=program.next_with(WIZARD, seen, f"{name} in view"))


def press(run, program, widgets, name):
    """Clicks the step's control `name`, first brought into view."""
    widgets = into_view(run, program, widgets, name)
    run.click(widgets, name)
    return widgets


def picture_in_both(run, program, widgets, wanted, shot):
    """A picture of the step in English, then in Arabic from the strip's switcher, then back in
    English; the step's widgets as they stand in English again."""
    run.shot(f"onboarding_en_{shot}")
    program.drain()
    run.click(widgets, "language:ar")
    arabic = program.settled(WIZARD, widgets=program.next_with(WIZARD, wanted))
    if arabic[wanted][0] == widgets[wanted][0] and "onboardingTile0" in widgets:
        # The side panel moves to the other side: its first tile must have moved with it.
        if arabic["onboardingTile0"][0] == widgets["onboardingTile0"][0]:
            raise Failure("the set-up did not turn right to left in Arabic")
    run.shot(f"onboarding_ar_{shot}")
    program.drain()
    run.click(arabic, "language:en")
    return program.settled(WIZARD, widgets=program.next_with(WIZARD, wanted))


def first_run(run, server):
    relay = e2e.Relay(server.origin)
    before = homes(run)
    program = run.start_program(api=relay.origin)
    home = next(iter(homes(run) - before))
    email = "newcomer@tavlino.test"
    widgets = register(run, program, run.choose_english(program), "Nile Corner", "Mona Adel", email)
    api = e2e.Api(server.origin).sign_in(email, PASSWORD)

    # 1. Store type: a kind other than the one offered first, confirmed in the dialog.
    widgets = arrive(program, widgets, "confirmType")
    widgets = picture_in_both(run, program, widgets, "confirmType", "01_type")
    if "onboardingSkip" in widgets or "onboardingBack" in widgets:
        raise Failure("the type step offers a way on besides its own button")
    kinds = sorted(name[len("type_"):] for name in widgets if name.startswith("type_"))
    kind = next(k for k in kinds if k != "retail")
    run.click(widgets, "type_" + kind)
    widgets = program.settled(WIZARD, widgets=widgets)
    widgets = press(run, program, widgets, "confirmType")
    widgets = program.next_with(WIZARD, "confirm", "the type's confirmation")
    widgets = program.settled(WIZARD, widgets=widgets)
    run.shot("onboarding_en_01b_type_confirm")
    run.click(widgets, "confirm")
    settings = e2e.eventually(lambda: (lambda s: s if s.get("business_type_locked") is True else None)(
        api.call("GET", "/bootstrap")["data"]["tenant"]["settings"]), "the locked type at the server")
    tenant = api.call("GET", "/bootstrap")["data"]["tenant"]
    if tenant.get("business_type") != kind and settings.get("business_type") != kind:
        raise Failure(f"the store's type is {tenant.get('business_type')}, {kind} was confirmed")

    # 2. Store details: the address typed as a person does.
    widgets = arrive(program, widgets, "storeNext")
    widgets = picture_in_both(run, program, widgets, "storeNext", "02_store")
    run.click(widgets, "store_address")
    run.type_as_person("12 Nile Street")
    widgets = press(run, program, widgets, "storeNext")
    e2e.eventually(lambda: api.call("GET", "/bootstrap")["data"]["tenant"].get("address") == "12 Nile Street",
                   "the address at the server")

    # 3. Payment methods: one of the store's own, named as it is added.
    widgets = arrive(program, widgets, "addMethod")
    widgets = picture_in_both(run, program, widgets, "addMethod", "03_payments")
    run.click(widgets, "addMethod")
    widgets = program.next_with(WIZARD, lambda seen: any(n.startswith("icon:m_") for n in seen), "the new method")
    widgets = program.settled(WIZARD, widgets=widgets)
    run.type_as_person("Fawry")
    run.shot("onboarding_en_03b_payments_added")
    widgets = press(run, program, widgets, "paymentsNext")

    def custom_method():
        methods = api.call("GET", "/bootstrap")["data"]["tenant"]["settings"].get("payment_methods") or {}
        return next((m for key, m in methods.items() if key.startswith("m_") and m.get("name") == "Fawry"), None)

    e2e.eventually(custom_method, "the new payment method at the server")

    # 4. Products: the suggestions less one, a repeated name among them (created once).
    widgets = arrive(program, widgets, "catalogSuggestion:1")
    widgets = picture_in_both(run, program, widgets, "catalogSuggestion:1", "04_catalog")
    starter = api.call("GET", "/onboarding/starter?type=" + kind)["data"]
    existing = {c["name"] for c in api.call("GET", "/categories")["data"]}
    offered = [item["category"] for item in starter if item["category"] not in existing]
    # Every suggestion starts chosen; the second is dropped, so the repeated name stays in.
    chosen = set(offered) - {offered[1]}
    run.click(widgets, "catalogSuggestion:1")
    widgets = program.settled(WIZARD, widgets=widgets)
    run.shot("onboarding_en_04b_catalog_chosen")
    widgets = press(run, program, widgets, "catalogNext")

    # 5. Printer: the test receipt, with no printer at hand, is saved as a PDF.
    widgets = arrive(program, widgets, "printerTest")
    widgets = picture_in_both(run, program, widgets, "printerTest", "05_printer")
    saved = os.path.join(home, "Documents", "Tavlino")
    widgets = press(run, program, widgets, "printerTest")
    pdf = e2e.eventually(lambda: next((p for p in glob.glob(os.path.join(saved, "*.pdf")) if os.path.getsize(p) > 0),
                                      None), "the test receipt saved as a PDF")
    with open(pdf, "rb") as data:
        if not data.read(5) == b"%PDF-":
            raise Failure(f"{pdf} is not a PDF")
    run.shot("onboarding_en_05b_printer_tested")
    widgets = program.settled(WIZARD, widgets=widgets)
    widgets = press(run, program, widgets, "printerNext")

    # 6. Branches: a new one with its opening cash.
    widgets = arrive(program, widgets, "branchesNew")
    widgets = picture_in_both(run, program, widgets, "branchesNew", "06_branches")
    run.click(widgets, "branchesNew")
    widgets = program.settled(WIZARD, widgets=program.next_with(WIZARD, "branchSave", "the branch form"))
    run.click(widgets, "branchName")
    run.type_as_person("Maadi")
    run.click(widgets, "branchCash")
    run.type_as_person("1500")
    run.shot("onboarding_en_06b_branch_form")
    run.click(widgets, "branchSave")
    branch = e2e.eventually(lambda: next((b for b in api.call("GET", "/bootstrap")["data"]["branches"]
                                          if b["name"] == "Maadi"), None), "the new branch at the server")
    widgets = program.next_with(WIZARD, f"branchEdit:{branch['id']}", "the new branch's row")
    widgets = program.settled(WIZARD, widgets=widgets)
    run.shot("onboarding_en_06c_branch_added")
    widgets = press(run, program, widgets, "branchesNext")

    # 7. Staff: a role made in the role editor, then "Let's start".
    widgets = arrive(program, widgets, "staffNewRole")
    widgets = picture_in_both(run, program, widgets, "staffNewRole", "07_staff")
    run.click(widgets, "staffNewRole")
    widgets = program.next_with("/role-editor", "saveRole", "the role editor")
    widgets = program.settled("/role-editor", widgets=widgets)
    run.click(widgets, "roleName")
    run.type_as_person("Night shift")
    run.shot("onboarding_en_07b_role_editor")
    run.click(widgets, "saveRole")
    widgets = program.next_with(WIZARD, "staffStart", "the staff step again")
    widgets = program.settled(WIZARD, widgets=widgets)
    run.shot("onboarding_en_07c_staff_role_added")
    widgets = press(run, program, widgets, "staffStart")
    _, _, widgets = program.report_at(lambda path: path == "/home")
    run.shot("onboarding_en_08_home")

    roles = [r["name"] for r in api.call("GET", "/roles")["data"]]
    if roles.count("Night shift") != 1:
        raise Failure(f"the server holds the new role {roles.count('Night shift')} times")
    names = collections.Counter(c["name"] for c in api.call("GET", "/categories")["data"])
    if any(names[n] != 1 for n in chosen):
        raise Failure(f"the chosen categories {sorted(chosen)} are held as {dict(names)}")
    sent = collections.Counter(writes(relay))
    expected = {("POST", "/categories"): len(chosen), ("POST", "/branches"): 1, ("POST", "/roles"): 1}
    for write, count in expected.items():
        if sent[write] != count:
            raise Failure(f"{write} was sent {sent[write]} times, expected {count}; all writes: {dict(sent)}")
    # The type, the details, the methods and the receipt design each save the store's
    # settings once; the test print saves the design before printing and "Next" again.
    settings_writes = sum(count for (method, path), count in sent.items() if path.startswith("/settings"))
    if settings_writes != 5:
        raise Failure(f"the store settings were written {settings_writes} times, expected 5: {dict(sent)}")
    # Signed out from the user menu's last entry: the next run on this machine starts afresh
    # (the stored session outlives the home folder, in the keyring).
    widgets = program.settled("/home", widgets=widgets)
    run.click(widgets, "userMenu")
    run.keys("Up", "Return")
    program.report_at(lambda path: path == "/login")
    program.process.terminate()
    program.process.wait(timeout=10)


def homes(run):
    return set(glob.glob(os.path.join(run.scratch, "home-*")))


def second_run(run, server):
    relay = e2e.Relay(server.origin)
    before = homes(run)
    program = run.start_program(api=relay.origin)
    home = next(iter(homes(run) - before))
    widgets = program.next_with("/language", "languageTile_ar")
    run.window()
    run.click(widgets, "languageTile_ar")
    widgets = program.settled("/language", widgets=widgets)
    run.click(widgets, "languageContinue")
    _, _, widgets = program.report_at(lambda path: path == "/login")
    widgets = program.settled("/login", widgets=widgets)
    widgets = register(run, program, widgets, "ركن النيل", "منى عادل", "second@tavlino.test")
    widgets = arrive(program, widgets, "skipWholeSetup")
    run.shot("onboarding_ar_10_second_run")

    # Cancelling the question leaves the wizard as it was.
    run.click(widgets, "skipWholeSetup")
    widgets = program.settled(WIZARD, widgets=program.next_with(WIZARD, "cancel", "the skip question"))
    run.shot("onboarding_ar_11_skip_question")
    run.click(widgets, "cancel")
    widgets = program.settled(WIZARD, widgets=program.next_with(WIZARD, lambda seen: "cancel" not in seen,
                                                                "the question closed"))
    run.click(widgets, "skipWholeSetup")
    widgets = program.settled(WIZARD, widgets=program.next_with(WIZARD, "confirm", "the skip question"))
    run.click(widgets, "confirm")
    program.report_at(lambda path: path == "/home")
    run.shot("onboarding_ar_12_home")
    if writes(relay):
        raise Failure(f"skipping the set-up wrote to the server: {writes(relay)}")

    # The session was stored without the set-up flag: a restart on the same home goes home.
    program.process.terminate()
    program.process.wait(timeout=10)
    again = run.start_program(api=relay.origin, env={
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config")})
    location, _, _ = again.report_at(lambda path: path not in ("/splash",))
    if location.split("?")[0] != "/home":
        raise Failure(f"after the skipped set-up a restart opened {location}, not Home")
    run.shot("onboarding_ar_13_restarted")


def scenario(run):
    server = run.demo_server()
    first_run(run, server)
    second_run(run, server)
    print(f"onboarding passed; screenshots in {run.shots}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
