"""What every end-to-end script shares: an X server of its own, the demo server on a free port,
the built program on a fresh home folder with its reports read line by line, key presses and
clicks through xdotool, and pictures of the screen under <build>/screenshots/e2e.

A script is one function over a `Run`, handed to `main`:

    def scenario(run):
        program = run.start_program(api=run.start_demo_server())
        location, sections, widgets = program.report_at(lambda path: path == "/language")
        run.shot("01_language")

    if __name__ == "__main__":
        sys.exit(e2e.main(scenario))

A script that checks what the program asked the server for puts a `Relay` between them and
starts the program with `api=relay.origin`.
Past the first screens: `run.sign_in(program, run.choose_english(program), email, password)`.
A screen that fills in after it is shown: `program.next_with(path, "widgetName")`. The server
as a script asks it: `e2e.Api(origin).sign_in()`, or `run.demo_server()` for one that stops and
comes back. Typing as a person does: `run.type_as_person(text)`. Back to the sign-in screen:
`run.sign_out(program, widgets)`. Reports name controls scrolled out of the window too; a
control that moves (a form turned with the wheel) is told again at its new place.

Every tests/e2e/*.py is registered with ctest as EndToEnd.<Name> and called with the build and
source folders; `main` returns 0 on success, 77 (skipped) when an X tool is missing, 1 on failure.
"""
import http.client
import http.server
import json
import os
import queue
import re
import shutil
import signal
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import http.client
import http.server
import urllib.parse
import urllib.request

STEP_TIMEOUT = 30.0
SKIPPED = 77
# What the program prints when TAVLINO_REPORT_ROUTES is set.
AT = "tavlino: at "
SECTIONS = "tavlino: sections "
WIDGET = "tavlino: widget "
# Where the program stands before anyone has signed in.
SIGNED_OUT = ("/login", "/splash", "/language")
OWNER = ("owner@tavlino.test", "owner1234")
# As a person types: four keys or more closer than 60 ms read as a barcode scan.
PERSON_DELAY_MS = 150


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, timeout=STEP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return
        except OSError:
            time.sleep(0.1)
    raise Failure(f"nothing opened port {port}")


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number


def eventually(check, what, timeout=20, every=0.3):
    """The first true value `check()` gives, asked every `every` seconds; a refused or failed
    request counts as not yet."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = check()
            if found:
                return found
        except OSError:
            pass
        if time.monotonic() > deadline:
            raise Failure("never saw " + what)
        time.sleep(every)


class Api:
    """The server's REST interface as a script asks it: JSON in and out, with the token of
    `sign_in` once there is one."""

    def __init__(self, origin, language="en"):
        self.origin = origin
        self.language = language
        self.token = None

    def call(self, method, path, body=None):
        headers = {"Accept": "application/json"}
        if body is not None:
            headers["Content-Type"] = "application/json"
        if self.language:
            headers["Accept-Language"] = self.language
        if self.token:
            headers["Authorization"] = "Bearer " + self.token
        request = urllib.request.Request(self.origin + "/backend/api" + path, method=method, headers=headers,
                                         data=json.dumps(body).encode() if body is not None else None)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.load(reply)

    def sign_in(self, email=OWNER[0], password=OWNER[1], device_name=None):
        body = {"email": email, "password": password}
        if device_name:
            body["device_name"] = device_name
        self.token = self.call("POST", "/auth/login", body)["data"]["token"]
        return self


class DemoServer:
    """The demo server with its seed data on a port and data folder of its own, so that it can
    stop and come back with what it held."""

    def __init__(self, run, language="en"):
        self.run = run
        self.port = free_port()
        self.data = os.path.join(run.scratch, "server")
        self.origin = f"http://127.0.0.1:{self.port}"
        self.api = Api(self.origin, language)
        self.process = None

    def start(self):
        self.process = subprocess.Popen([os.path.join(self.run.build, "tavlino-demo-server"), "--port", str(self.port),
                                         "--data", self.data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.run.children.append(self.process)
        wait_for_port(self.port)
        return self

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class RawPrinter:
    """A printer on a loopback port: every connection's bytes, in the order the connections
    ended.

    One thread serves every connection and, each time it wakes, reads what open connections
    hold before it accepts a new one. A program that closes one job before it opens the next
    then always shows the first as ended before the second was accepted; with a thread per
    connection, a loaded machine could wake the second job's thread first."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)
        self.socket.setblocking(False)
        self.port = self.socket.getsockname()[1]
        self.jobs = []
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        waiting = selectors.DefaultSelector()
        waiting.register(self.socket, selectors.EVENT_READ)
        open_jobs = {}  # connection -> [accepted, bytes so far]
        while True:
            ready = [key.fileobj for key, _ in waiting.select()]
            for connection in ready:
                if connection is not self.socket:
                    self._read(waiting, open_jobs, connection)
            if self.socket in ready:
                while True:
                    try:
                        connection, _ = self.socket.accept()
                    except BlockingIOError:
                        break
                    except OSError:
                        return
                    connection.setblocking(False)
                    open_jobs[connection] = b""
                    waiting.register(connection, selectors.EVENT_READ)

    def _read(self, waiting, open_jobs, connection):
        while True:
            try:
                chunk = connection.recv(65536)
            except BlockingIOError:
                return
            except OSError:
                chunk = b""
            if not chunk:
                break
            open_jobs[connection] += chunk
        waiting.unregister(connection)
        connection.close()
        with self.lock:
            self.jobs.append(open_jobs.pop(connection))

    def received(self):
        with self.lock:
            return b"".join(self.jobs)


CAPTURE_BACKEND = """#!/bin/sh
[ $# -eq 0 ] && exit 0
dir="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$dir/.job-$1" || exit 1
mv "$dir/.job-$1" "$dir/job-$1.out"
"""


def cups_available():
    return os.path.exists("/usr/sbin/cupsd") and bool(shutil.which("lpadmin"))


class PrintServer:
    """cupsd of the script's own, on a socket in the scratch folder (reached by CUPS_SERVER),
    with a `capture` backend that keeps each job's bytes, exactly as sent, in the folder its
    device names (job-<number>.out). `identity` is the User/Group lines of its files
    configuration; `first_job` the number of its first job."""

    def __init__(self, run, identity="", first_job=1):
        # The filters run as lp: they must reach the spool through the scratch folder.
        os.chmod(run.scratch, 0o755)
        self.root = tempfile.mkdtemp(prefix="cups-", dir=run.scratch)
        os.chmod(self.root, 0o755)
        for folder in ("conf", "spool/tmp", "cache", "state", "log", "bin/backend", "out"):
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        for folder in ("daemon", "filter", "monitor", "notifier", "cgi-bin", "driver"):
            os.symlink("/usr/lib/cups/" + folder, os.path.join(self.root, "bin", folder))
        backend = os.path.join(self.root, "bin/backend/capture")
        with open(backend, "w") as script:
            script.write(CAPTURE_BACKEND)
        # Run by root, cupsd runs a backend as root only when nobody else may read it.
        os.chmod(backend, 0o700)
        with open(os.path.join(self.root, "cache/job.cache"), "w") as cache:
            cache.write(f"NextJobId {first_job}\n")
        self.socket = os.path.join(self.root, "cups.sock")
        with open(os.path.join(self.root, "conf/cups-files.conf"), "w") as conf:
            conf.write("".join(f"{key} {self.root}/{value}\n" for key, value in (
                ("ServerRoot", "conf"), ("RequestRoot", "spool"), ("CacheDir", "cache"), ("StateDir", "state"),
                ("TempDir", "spool/tmp"), ("AccessLog", "log/access_log"), ("ErrorLog", "log/error_log"),
                ("PageLog", "log/page_log"), ("ServerBin", "bin")))
                       + "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n" + identity)
        with open(os.path.join(self.root, "conf/cupsd.conf"), "w") as conf:
            conf.write(f"Listen {self.socket}\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                       "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
        self.process = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", self.root + "/conf/cupsd.conf",
                                         "-s", self.root + "/conf/cups-files.conf"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        run.children.append(self.process)
        eventually(lambda: os.path.exists(self.socket), "the print server's socket")
        self.env = {"CUPS_SERVER": self.socket, "PRINTER": None, "LPDEST": None}

    def admin(self, *arguments):
        subprocess.run(["lpadmin", *arguments], env=dict(os.environ, CUPS_SERVER=self.socket), check=True,
                       capture_output=True, timeout=STEP_TIMEOUT)

    def add_raw_queue(self, name):
        """A raw queue (no driver: jobs reach the device untouched) whose jobs are kept in a
        folder of their own; returns that folder."""
        folder = os.path.join(self.root, "out", re.sub(r"[^A-Za-z0-9]", "_", name))
        os.makedirs(folder, exist_ok=True)
        self.admin("-p", name, "-E", "-v", "capture:" + folder)
        return folder

    @staticmethod
    def jobs(folder):
        """The bytes of each job the queue's device received, oldest first."""
        names = sorted((n for n in os.listdir(folder) if n.startswith("job-")),
                       key=lambda n: int(re.search(r"job-(\d+)", n).group(1)))
        result = []
        for name in names:
            with open(os.path.join(folder, name), "rb") as job:
                result.append(job.read())
        return result


class PdfQueue:
    """A print server of the script's own with one default queue that makes PDF files, as an
    office's PDF printer does: the cups-pdf backend when the script runs as root (cupsd runs it
    only as root), else the capture backend that keeps each job's bytes. The queue's name must
    not read as a virtual printer to the program, which would save the document instead of
    printing it. Give the program `env` and find what it printed with `printed`."""

    NAME = "Office"

    def __init__(self, run):
        self.available = cups_available()
        if not self.available:
            return
        self.cups_pdf = os.geteuid() == 0 and os.path.exists("/usr/lib/cups/backend/cups-pdf")
        if self.cups_pdf:
            import pwd
            # cups-pdf names each file after the job and its number, in the submitter's home: a
            # job number of this server's own keeps parallel scripts' files apart.
            self.out = os.path.join(pwd.getpwuid(os.geteuid()).pw_dir, "PDF")
            self.first_job = 1000 + int.from_bytes(os.urandom(3), "big")
            identity = "User lp\nGroup lp\nSystemGroup root\n"
        else:
            self.first_job = 1
            identity = ""
        self.before = set(os.listdir(self.out)) if self.cups_pdf and os.path.isdir(self.out) else set()
        self.server = PrintServer(run, identity, self.first_job)
        if self.cups_pdf:
            os.symlink("/usr/lib/cups/backend/cups-pdf", os.path.join(self.server.root, "bin/backend/cups-pdf"))
            # Turned into PostScript by poppler's cairo renderer: ghostscript's loses the text of
            # embedded fonts, and pdftotext then reads nothing.
            self.server.admin("-p", self.NAME, "-E", "-v", "cups-pdf:/", "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
                              "-o", "pdftops-renderer-default=pdftocairo")
        else:
            self.out = self.server.add_raw_queue(self.NAME)
        self.server.admin("-d", self.NAME)
        self.env = self.server.env
        self.taken = []

    def printed(self, what, timeout=60):
        """The path of the next PDF this queue made, by the numbers of its own jobs (files of
        parallel runs share cups-pdf's folder); it is removed when the run ends."""
        def find():
            if not os.path.isdir(self.out):
                return None
            for name in sorted(set(os.listdir(self.out)) - self.before):
                path = os.path.join(self.out, name)
                number = re.search(r"job[-_](\d+)\.(?:pdf|out)$", name)
                if path in self.taken or not number or not 0 <= int(number.group(1)) - self.first_job < 1000:
                    continue
                # cups-pdf writes the file in place: it is whole once poppler reads it.
                if subprocess.run(["pdfinfo", path], capture_output=True).returncode == 0:
                    self.taken.append(path)
                    return path
            return None
        return eventually(find, what, timeout=timeout, every=0.5)

    def close(self):
        for path in self.taken:
            try:
                os.remove(path)
            except OSError:
                pass


def read_codes(path):
    """What zbarimg reads from a picture file: one string a code, in its order."""
    return subprocess.run(["zbarimg", "--raw", "-q", path], capture_output=True, text=True).stdout.split()


class Relay:
    """Passes the program's requests on to the demo server and keeps what was asked and what
    came back; with the server gone it drops the connection, as a dead host would."""

    def __init__(self, upstream):
        self.upstream = upstream
        self.seen = []  # (method, path with query, status or None, request body)
        self.replies = []  # the reply's body beside each of `seen` (None when none came)
        relay = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def forward(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                target = urllib.parse.urlsplit(relay.upstream)
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                try:
                    upstream = http.client.HTTPConnection(target.hostname, target.port, timeout=20)
                    upstream.request(self.command, self.path, body=body, headers=headers)
                    reply = upstream.getresponse()
                    data = reply.read()
                except OSError:
                    relay.replies.append(None)
                    relay.seen.append((self.command, self.path, None, body))
                    self.close_connection = True
                    return
                relay.replies.append(data)
                relay.seen.append((self.command, self.path, reply.status, body))
                self.send_response(reply.status)
                for key, value in reply.getheaders():
                    if key.lower() not in ("transfer-encoding", "connection", "content-length"):
                        self.send_header(key, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = forward

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"

    def wait_for(self, what, test, since=0, timeout=20):
        """The first request from the `since`th on that `test` accepts, waiting for it to come."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for seen in self.seen[since:]:
                if test(*seen):
                    return seen
            time.sleep(0.2)
        raise Failure(f"the server never saw {what}; it saw " +
                      "; ".join(f"{m} {p} {s}" for m, p, s, _ in self.seen[-12:]))


class Program:
    """The running program and the lines it prints."""

    def __init__(self, command, env, cwd=None):
        self.process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, encoding="utf-8", errors="replace")
        self.lines = queue.Queue()
        self.log = []
        self.last = None  # the last report read: (location, sections, widgets)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.log.append(line.rstrip("\n"))
            self.lines.put(line.rstrip("\n"))

    def _said(self):
        # E2E_SAID widens what a failure quotes of the program's output (30 lines by default).
        return "the program said:\n  " + "\n  ".join(self.log[-int(os.environ.get("E2E_SAID", "30")):])

    def drain(self, quiet=0.5):
        """Forgets what the program printed so far, once it has been silent for `quiet` seconds:
        the next report is then one of what comes after."""
        while True:
            try:
                self.lines.get(timeout=quiet)
            except queue.Empty:
                return

    def wait_for_line(self, text, timeout=STEP_TIMEOUT):
        """Waits until the program prints a line that is exactly `text`."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Failure(f"never printed {text!r}; exit {self.process.poll()}; " + self._said())
            try:
                if self.lines.get(timeout=min(remaining, 0.5)) == text:
                    return
            except queue.Empty:
                continue

    def report_at(self, wanted, timeout=STEP_TIMEOUT):
        """Waits for the report of a location whose path `wanted` accepts; returns
        (location, sections or None, {widget name: (x, y)})."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self.process.poll() is not None:
                raise Failure("never reached the expected screen; " + self._said())
            try:
                line = self.lines.get(timeout=remaining)
            except queue.Empty:
                continue
            if not line.startswith(AT):
                continue
            location = line[len(AT):]
            sections, widgets = None, {}
            # The rest of one report follows at once.
            while True:
                try:
                    more = self.lines.get(timeout=0.5)
                except queue.Empty:
                    break
                if more.startswith(SECTIONS):
                    sections = [s for s in more[len(SECTIONS):].split("|") if s]
                elif more.startswith(WIDGET):
                    # A name may hold blanks (a form field named by its label); the place ends the line.
                    name, x, y = more[len(WIDGET):].rsplit(" ", 2)
                    widgets[name] = (int(x), int(y))
                elif more.startswith(AT):
                    self.lines.queue.appendleft(more)
                    break
            self.last = (location, sections, widgets)
            if wanted(location.split("?")[0]):
                return location, sections, widgets

    def next_with(self, path, wanted, what=None, timeout=STEP_TIMEOUT):
        """The widgets of the next report of `path` that holds a widget named `wanted` or that
        `wanted` accepts (a screen is told again as it fills: a list's rows and buttons come a
        moment after the screen itself). `path` None takes any location."""
        accepts = wanted if callable(wanted) else (lambda widgets: has_widget(widgets, wanted))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                _, _, widgets = self.report_at(lambda at: path is None or at == path, timeout=2.0)
            except Failure:
                if self.process.poll() is not None:
                    raise
                continue
            if accepts(widgets):
                return widgets
        raise Failure(f"no {what or wanted} came up on {path or 'any screen'}; " + self._said())

    def showing(self, path, widgets, wanted, what=None, timeout=STEP_TIMEOUT):
        """`widgets` if they already hold `wanted` (a name or a test), else those of the next
        report of `path` that does."""
        accepts = wanted if callable(wanted) else (lambda seen: has_widget(seen, wanted))
        if accepts(widgets):
            return widgets
        return self.next_with(path, wanted, what, timeout)

    def in_shell(self, location, sections, widgets):
        """(sections, widgets) of a landing in the window shell once its bars are told. The first
        report of a landing can come while the bars are still being built (a loaded machine):
        it names no section, and the next report of the place holds them."""
        if sections is None:
            raise Failure(f"signed in to {location} outside the window shell")
        def told(seen):
            return any(name.startswith("nav:") for name in seen)
        if sections and told(widgets):
            return sections, widgets
        widgets = self.next_with(location.split("?")[0], told, "section of the window shell")
        return self.last[1], widgets

    def settled(self, path, quiet=1.5, widgets=None):
        """The last report of `path` once the program has told nothing new for `quiet` seconds
        (a language applied or a layout that moved reports again; only the last positions hold)."""
        last = widgets
        while True:
            try:
                _, _, last = self.report_at(lambda at: at == path, timeout=quiet)
            except Failure:
                if last is None:
                    raise
                return last


def has_widget(widgets, name):
    """Whether a report names a widget `name`: the one place that knows how names are told."""
    return name in widgets


def widget_at(widgets, name):
    """The screen position of the widget `name` in a report."""
    if not has_widget(widgets, name):
        raise Failure(f"no {name} on the screen; saw {sorted(widgets)}")
    return widgets[name]


class Run:
    """One script's X server, scratch folder and the processes it started (ended in reverse)."""

    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.scratch = tempfile.mkdtemp(prefix="tavlino-e2e-")
        self.children = []
        self.shots = os.path.join(build, "screenshots", "e2e")
        os.makedirs(self.shots, exist_ok=True)
        xvfb, self.display = start_xvfb()
        self.children.append(xvfb)
        self.x_env = dict(os.environ, DISPLAY=self.display)

    def start_demo_server(self):
        """The demo server with its seed data on a free port; its origin."""
        return self.demo_server().origin

    def start_program(self, api="http://127.0.0.1:9", args=(), cwd=None, env=None):
        """The built program on a fresh home folder, reporting where it stands, with the
        server at `api` (by default an address where nobody answers). In `env`, None removes a
        variable."""
        home = tempfile.mkdtemp(prefix="home-", dir=self.scratch)
        full = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        full.update({
            "DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "TAVLINO_API_URL": api, "TAVLINO_REPORT_ROUTES": "1",
        })
        for key, value in (env or {}).items():
            if value is None:
                full.pop(key, None)
            else:
                full[key] = value
        program = Program([os.path.join(self.build, "tavlino"), *args], full, cwd=cwd)
        program.home = home  # where a document saved without a printer lands (Documents/Tavlino)
        self.children.append(program.process)
        return program

    def x(self, *args):
        subprocess.run(["xdotool", *args], env=self.x_env, check=True, timeout=STEP_TIMEOUT)

    def burst(self, keys, delay_ms):
        """Named keys in one xdotool run `delay_ms` apart, as a scanner sends them. On a loaded
        machine a plain xdotool can be put aside for longer than the gap that ends a code, and
        the X server then stamps the keys that far apart; a scanner never pauses. So the burst
        runs at a real-time priority where the machine allows it."""
        command = ["xdotool", "key", "--delay", str(delay_ms), *keys]
        if shutil.which("chrt") and subprocess.run(["chrt", "--fifo", "1", "true"], capture_output=True).returncode == 0:
            command = ["chrt", "--fifo", "1", *command]
        subprocess.run(command, env=self.x_env, check=True, timeout=STEP_TIMEOUT)

    def window(self, window_class="tavlino"):
        """The program's visible window, focused."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", window_class],
                               env=self.x_env, check=True, capture_output=True, text=True,
                               timeout=STEP_TIMEOUT).stdout.split()[0]
        self.x("windowfocus", "--sync", found)
        return found

    def windows(self, window_class="tavlino"):
        """{id: (x, y, width, height)} of the program's visible windows, popups included."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", window_class], env=self.x_env,
                               capture_output=True, text=True, timeout=STEP_TIMEOUT).stdout.split()
        out = {}
        for window in found:
            shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.x_env,
                                   capture_output=True, text=True, timeout=STEP_TIMEOUT).stdout
            values = dict(line.split("=", 1) for line in shown.split())
            if "WIDTH" in values:
                out[window] = (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
        return out

    def shot(self, name):
        time.sleep(0.4)  # let fades and repaints finish
        subprocess.run(["import", "-display", self.display, "-window", "root", os.path.join(self.shots, name + ".png")],
                       check=True, timeout=STEP_TIMEOUT)

    def click(self, widgets, name):
        px, py = widget_at(widgets, name)
        self.x("mousemove", "--sync", str(px), str(py), "click", "1")

    def type_as_person(self, text, delay_ms=PERSON_DELAY_MS):
        self.x("type", "--delay", str(delay_ms), text)

    def keys(self, *keys, delay_ms=PERSON_DELAY_MS):
        self.x("key", "--delay", str(delay_ms), *keys)

    def demo_server(self, language="en"):
        """A demo server that can be stopped and started again (`DemoServer`), started."""
        return DemoServer(self, language).start()

    def choose_english(self, program):
        """From a fresh start: past the splash to the language screen, English chosen and
        continued (by pointer: keys sent before the window has the focus go nowhere on a loaded
        machine); the sign-in screen's widgets."""
        # The language screen may already have been read (a stale session shown first, then
        # refused by this server, ends there too): it is told once and waits.
        last = program.last
        if last and last[0].split("?")[0] == "/language" and has_widget(last[2], "languageTile_en"):
            widgets = last[2]
        else:
            widgets = program.next_with("/language", "languageTile_en")
        self.window()
        self.click(widgets, "languageTile_en")
        widgets = program.settled("/language", widgets=widgets)
        self.click(widgets, "languageContinue")
        _, _, widgets = program.report_at(lambda path: path == "/login")
        # The sign-in screen may lay itself out again once shown (a loaded machine reported it
        # 32 px lower a moment later): a click at the first positions can miss.
        return program.settled("/login", widgets=widgets)

    def sign_in(self, program, widgets, email=OWNER[0], password=OWNER[1], failed_shot=None):
        """Signs in from the sign-in screen; (location, sections, widgets) of the window shell
        it lands in. `failed_shot` names a picture taken when it never gets past sign-in."""
        self.click(widgets, "loginEmail")
        self.x("type", "--delay", "20", email)
        self.click(widgets, "loginPassword")
        self.x("type", "--delay", "20", password)
        self.x("key", "Return")
        try:
            location, sections, widgets = program.report_at(lambda path: path not in SIGNED_OUT)
        except Failure:
            if failed_shot:
                self.shot(failed_shot)
            raise
        sections, widgets = program.in_shell(location, sections, widgets)
        return location, sections, widgets

    def sign_out(self, program, widgets):
        """Signs out through the user menu (its last entry); the sign-in screen's widgets."""
        self.click(widgets, "userMenu")
        self.keys("Up", "Return")
        _, _, widgets = program.report_at(lambda path: path == "/login")
        return widgets

    def close(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)


# The program keeps its sign-in in the session's Secret Service under one name: walk-throughs
# running side by side would read each other's. Each script therefore runs on a D-Bus session
# of its own with a throwaway unlocked keyring (the program's restarts within one script share
# it, as a person's would). The script starts once the keyring holds its name on the bus (30 s
# at most): a program asking before that has the bus start another keyring, and twice on a new,
# busy machine that start timed out and the program met the sign-in with a keyring error. Ten
# seconds were once too few on two cores running four walk-throughs and the build's tests.
OWN_BUS = "TAVLINO_E2E_OWN_BUS"
KEYRING_AND_RUN = (
    'keys=$(mktemp -d); trap \'rm -rf "$keys"\' EXIT; '
    'echo -n tavlino-test | HOME="$keys" XDG_DATA_HOME="$keys" '
    'gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true; '
    'for _ in $(seq 300); do '
    'dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner '
    'string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break; sleep 0.1; done; '
    '"$@"')


def on_own_bus():
    """Starts this script again on a D-Bus session of its own, when it is not on one yet and
    the tools are there; returns only when it is (or cannot be)."""
    if os.environ.get(OWN_BUS) or not (shutil.which("dbus-run-session") and shutil.which("gnome-keyring-daemon")):
        return
    env = dict(os.environ, **{OWN_BUS: "1"})
    sys.stdout.flush()
    os.execvpe("dbus-run-session", ["dbus-run-session", "--", "sh", "-c", KEYRING_AND_RUN, "sh",
                                     sys.executable, *sys.argv], env)


def main(scenario, tools=("Xvfb", "xdotool", "import")):
    """Runs `scenario(run)` with the build and source folders from the command line."""
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for tool in tools:
        if not shutil.which(tool):
            print(f"skipped: needs {tool}")
            return SKIPPED
    on_own_bus()
    run = None
    try:
        run = Run(build, source)
        scenario(run)
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        if run:
            run.close()
