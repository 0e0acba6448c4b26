#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# The agent on real window managers and Wayland compositors. Each row gets a
# fresh Xvfb, a private session bus, its window manager (waited for), a
# victim window that holds the keyboard and had input just before, then the
# agent, started detached as a module inside a browser would start it. The
# keys are typed without naming a window, as a user types into whatever has
# the focus. A row passes when the agent's output is exactly what the keys
# should give and the victim received nothing.
#
#   matrix.py AGENT [--rows NAME|GROUP,...] [--repeat N] [--jobs N] [--display-base N]
#
# Without --rows it runs every row but Debian 13's; --rows debian13 runs those.
import argparse
import base64
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
VICTIM = os.path.join(HERE, "victim.py")
HANDSHAKE = b"QUELSORPKCS11GUI OK\n"


def b64(text):
    return base64.b64encode(text.encode()).decode()


# What is asked and what the keys must give. "keys" are xdotool arguments,
# typed one command after the other, none of them naming a window.
REQUESTS = {
    "pin": dict(line="GETPINVALUE " + b64("S:User PIN"), title="Please enter your User PIN",
                keys=[["type", "--delay", "40", "4711"], ["key", "Return"]],
                reply=b"O " + base64.b64encode(b"4711") + b"\n"),
    # Down picks the second role; Tab goes to the list's arrow, then to OK.
    "role": dict(line="GETPINROLE " + b64("S:User PIN") + " " + b64("S:Signature PIN"), title="Select PIN",
                 keys=[["key", "Down"], ["key", "Tab"], ["key", "Tab"], ["key", "Return"]],
                 reply=b"O " + base64.b64encode(b"Signature PIN") + b"\n"),
    "error": dict(line="DISPLAYPINERROR " + b64("S:User PIN"), title="PIN Incorrect",
                  keys=[["key", "Return"]], reply=b"O \n"),
}

X11_WMS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "metacity": ["metacity", "--replace", "--sm-disable"],
    "mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
    "kwin": ["kwin_x11", "--replace"],
    "none": None,
}

# name: (window manager or compositor, request, options)
ROWS = {
    "openbox": ("openbox", "pin", {}),
    "openbox-error": ("openbox", "error", {}),
    "xfwm4": ("xfwm4", "pin", {}),
    "metacity": ("metacity", "pin", {}),
    "mutter": ("mutter", "pin", {}),
    "mutter-role": ("mutter", "role", {}),
    "kwin": ("kwin", "pin", {}),
    "kwin-level3": ("kwin", "pin", {"fsp": 3}),
    "kwin-level3-role": ("kwin", "role", {"fsp": 3}),
    "kwin-level3-error": ("kwin", "error", {"fsp": 3}),
    "kwin-level4": ("kwin", "pin", {"fsp": 4}),
    "none": ("none", "pin", {}),
    "none-role": ("none", "role", {}),
    "none-error": ("none", "error", {}),
    "stale-id-metacity": ("metacity", "pin", {"stale": True}),
    "stale-id-mutter": ("mutter", "pin", {"stale": True}),
    "stale-id-kwin": ("kwin", "pin", {"stale": True}),
    "stale-id-kwin-error": ("kwin", "error", {"stale": True}),
    "mutter-wayland": ("mutter-wayland", "pin", {}),
    "mutter-wayland-error": ("mutter-wayland", "error", {}),
    # The caller hands a fresh token; the host's own spent ID is inherited too.
    "mutter-wayland-token": ("mutter-wayland", "pin", {"token": True, "stale": True}),
    "weston-x11": ("weston-x11", "pin", {}),
    "weston-seatless": ("weston-headless", "pin", {}),
    "weston-seatless-role": ("weston-headless", "role", {}),
    "weston-seatless-error": ("weston-headless", "error", {}),
    # Debian 13's Wayland desktops, each nested in the row's Xvfb: every
    # compositor with and without a token from the caller (the host's spent
    # ID inherited too, as above), the role list where it is a popup of the
    # compositor's own, and KWin refusing a first activation at Extreme.
    "sway": ("sway", "pin", {}),
    "sway-token": ("sway", "pin", {"token": True, "stale": True}),
    "labwc": ("labwc", "pin", {}),
    "labwc-token": ("labwc", "pin", {"token": True, "stale": True}),
    "kwin-wayland": ("kwin-wayland", "pin", {}),
    "kwin-wayland-token": ("kwin-wayland", "pin", {"token": True, "stale": True}),
    "kwin-wayland-role": ("kwin-wayland", "role", {}),
    "kwin-wayland-level4-token": ("kwin-wayland", "pin", {"fsp": 4, "token": True, "stale": True}),
    "gnome-shell": ("gnome-shell", "pin", {}),
    "gnome-shell-token": ("gnome-shell", "pin", {"token": True, "stale": True}),
    "gnome-shell-role": ("gnome-shell", "role", {}),
}

# Rows that need Debian 13's compositors; with the mutter rows (mutter 48
# there) they make the group "debian13". The default run leaves them out.
DEBIAN13_ONLY = [row for row in ROWS if ROWS[row][0] in ("sway", "labwc", "kwin-wayland", "gnome-shell")]
GROUPS = {
    "debian13": ["mutter-wayland", "mutter-wayland-token"] + DEBIAN13_ONLY,
}
WAYLAND = ("mutter-wayland", "weston-x11", "weston-headless", "sway", "labwc", "kwin-wayland", "gnome-shell")
BINARIES = {"mutter-wayland": "mutter", "weston-x11": "weston", "weston-headless": "weston", "kwin": "kwin_x11",
            "kwin-wayland": "kwin_wayland"}


class RowFailed(Exception):
    pass


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.03)
    raise RowFailed("timed out waiting for " + what)


class Lines:
    """Lines a child writes on a pipe, read by a thread so that nobody blocks."""

    def __init__(self, stream):
        self.lines = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self.lock:
                self.lines.append(raw.decode(errors="replace").strip())

    def has(self, text):
        with self.lock:
            return text in self.lines

    def find(self, word):
        """The rest of the first line that starts with word, or None."""
        with self.lock:
            for line in self.lines:
                if line.split(" ", 1)[0] == word:
                    return line[len(word):].strip() or word
        return None


class Session:
    """One row's X server, buses, window manager and children; all ended at close."""

    def __init__(self, display):
        self.display = display
        self.dir = tempfile.mkdtemp(prefix="quelsor-desktop-")
        for sub in ("home", "run", "config"):
            os.makedirs(os.path.join(self.dir, sub), mode=0o700)
        self.children = []
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.dir, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "run"),
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "LANG": "C.UTF-8",
            "DISPLAY": ":%d" % display,
            # No accessibility bus: GTK would look for one on the session bus.
            "NO_AT_BRIDGE": "1",
        }
        # So that the matrix can run a sanitizer build of the agent.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.client_env = dict(self.env)

    def spawn(self, argv, env=None, **kw):
        kw.setdefault("stdin", subprocess.DEVNULL)
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", None if os.environ.get("QUELSOR_DESKTOP_VERBOSE") else subprocess.DEVNULL)
        child = subprocess.Popen(argv, env=env or self.env, start_new_session=True, **kw)
        self.children.append(child)
        return child

    def start_x(self):
        server = self.spawn(["Xvfb", ":%d" % self.display, "-screen", "0", "1280x1024x24", "-noreset",
                             "-nolisten", "tcp"])

        def answers():
            if server.poll() is not None:
                raise RowFailed("Xvfb :%d did not start" % self.display)
            return subprocess.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True).returncode == 0

        wait_for(answers, 15, "Xvfb")

    def start_session_bus(self):
        # In a process group of its own, with the services it starts on
        # demand (xfwm4's settings daemon, for one): all ended together. Its
        # socket lives in the row's folder, removed with it: a killed daemon
        # leaves the socket file behind.
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus(socket)
        self.client_env = dict(self.env)

    def bus(self, socket):
        """A bus daemon of the session kind at socket; its address."""
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                          "--address=unix:path=" + socket], stdout=subprocess.PIPE)
        address = read_line(bus.stdout, 10).decode().strip()
        if not address:
            raise RowFailed("no bus at " + socket)
        return address

    def xprop_root(self, name):
        run = subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True, text=True)
        return "window id" in run.stdout

    def start_wm(self, name, fsp):
        if name in ("kwin", "kwin-wayland") and fsp is not None:
            with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as rc:
                rc.write("[Windows]\nFocusStealingPreventionLevel=%d\n" % fsp)
                if name == "kwin-wayland":
                    # Where the row clicks to give the victim the keyboard.
                    rc.write("Placement=Centered\n")
        argv = X11_WMS.get(name)
        if name in X11_WMS:
            if argv:
                self.spawn(argv)
                wait_for(lambda: self.xprop_root("_NET_SUPPORTING_WM_CHECK"), 30, name)
            return
        run = self.env["XDG_RUNTIME_DIR"]
        # The socket's name, where the compositor lets the caller choose it.
        socket = "quelsor-0"
        if name == "mutter-wayland":
            self.spawn(["mutter", "--wayland", "--nested", "--no-x11", "--sm-disable",
                        "--wayland-display", "quelsor-0"])
            wait_for(lambda: os.path.exists(os.path.join(run, "quelsor-0")), 30, name)
            # Keys reach the nested compositor through its X window at (0,0),
            # which the X focus follows with the pointer on a bare Xvfb.
            self.xdotool(["mousemove", "400", "300"])
        elif name == "weston-x11":
            self.spawn(["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=quelsor-0",
                        "--idle-time=0", "--width=1024", "--height=768"])
            wait_for(lambda: os.path.exists(os.path.join(run, "quelsor-0")), 30, name)
            self.xdotool(["mousemove", "400", "300"])
        elif name == "weston-headless":
            self.spawn(["weston", "--backend=headless-backend.so", "--socket=quelsor-0", "--idle-time=0"])
            wait_for(lambda: os.path.exists(os.path.join(run, "quelsor-0")), 30, name)
        elif name in ("sway", "labwc"):
            # wlroots in an X window, drawn in software, with the X
            # server's keyboard as its only input device.
            env = dict(self.env, WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
            config = os.path.join(self.dir, "config", name)
            os.makedirs(config)
            if name == "sway":
                # A config of its own: the system's one starts a bar and
                # binds keys the rows type.
                with open(os.path.join(config, "config"), "w") as rc:
                    rc.write("xwayland disable\n")
                self.spawn(["sway", "--config", os.path.join(config, "config")], env=env)
            else:
                self.spawn(["labwc", "--config-dir", config], env=env)
            socket = wait_for(lambda: wayland_socket(run), 30, name)
        elif name == "kwin-wayland":
            # The package's binary carries file capabilities, which a
            # sandbox may refuse to run; a plain copy runs anywhere.
            kwin = os.path.join(self.dir, "kwin_wayland")
            shutil.copy(shutil.which("kwin_wayland"), kwin)
            self.spawn([kwin, "--x11-display", self.env["DISPLAY"], "--socket", "quelsor-0", "--width", "1024",
                        "--height", "768", "--no-lockscreen", "--no-global-shortcuts"])
            wait_for(lambda: os.path.exists(os.path.join(run, "quelsor-0")), 30, name)
        elif name == "gnome-shell":
            # GNOME Shell stops at start without a system bus; an empty
            # one of the row's own stands in for the machine's, where no
            # service it asks for (logind, accounts) runs.
            system = self.bus(os.path.join(run, "system_bus"))
            self.spawn(["gnome-shell", "--nested", "--wayland", "--no-x11", "--wayland-display", "quelsor-0"],
                       env=dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS="1024x768", DBUS_SYSTEM_BUS_ADDRESS=system))
            wait_for(lambda: os.path.exists(os.path.join(run, "quelsor-0")), 60, name)
            # It starts in the overview, whose search field takes the keys:
            # wait for that, then leave it, as the user does to get to work.
            wait_for(lambda: self.shell_overview() == "true", 60, "GNOME Shell's overview")
            self.shell_overview("false")
            wait_for(lambda: self.shell_overview() == "false", 20, "GNOME Shell to leave its overview")
        if name in ("sway", "labwc", "kwin-wayland", "gnome-shell"):
            # The keys reach the compositor's X window through the pointer.
            self.xdotool(["mousemove", "400", "300"])
        self.client_env = dict(self.env)
        del self.client_env["DISPLAY"]
        self.client_env["WAYLAND_DISPLAY"] = socket
        self.client_env["GDK_BACKEND"] = "wayland"

    def shell_overview(self, value=None):
        """GNOME Shell's OverviewActive, read or set on the session bus; None before it answers."""
        call = ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                "--method"]
        if value is None:
            call += ["org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", "OverviewActive"]
        else:
            call += ["org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<%s>" % value]
        run = subprocess.run(call, env=self.env, capture_output=True, text=True, timeout=20)
        if run.returncode != 0:
            return None
        return run.stdout.strip().strip("(<>,)")

    def xdotool(self, args):
        run = subprocess.run(["xdotool"] + args, env=self.env, capture_output=True, text=True, timeout=20)
        return run.stdout.strip()

    def close(self):
        # The X server last, and asked politely, so that it removes its
        # socket and lock.
        for child in reversed(self.children):
            if child.poll() is None:
                try:
                    os.killpg(child.pid, signal.SIGTERM if child is self.children[0] else signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def wayland_socket(folder):
    """The name of the Wayland socket a compositor that names its own made in folder, or None."""
    for name in sorted(os.listdir(folder)):
        if name.startswith("wayland-") and not name.endswith(".lock"):
            return name
    return None


def read_until_eof(stream, timeout):
    data = b""
    end = time.monotonic() + timeout
    fd = stream.fileno()
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        chunk = os.read(fd, 4096)
        if not chunk:
            return data, True
        data += chunk
    return data, False


def run_row(name, agent, display):
    wm, request, options = ROWS[name]
    req = REQUESTS[request]
    session = Session(display)
    seatless = wm == "weston-headless"
    wayland = wm in WAYLAND
    try:
        session.start_x()
        session.start_session_bus()
        session.start_wm(wm, options.get("fsp"))

        victim_log = os.path.join(session.dir, "victim.keys")
        open(victim_log, "w").close()
        victim_out = None
        if not seatless:
            victim = session.spawn(["/usr/bin/python3", VICTIM, victim_log], env=session.client_env,
                                   stdout=subprocess.PIPE)
            victim_out = Lines(victim.stdout)
            if wayland and options.get("fsp"):
                # KWin at this level activates no new window by itself:
                # the user clicks the victim, which it places in the middle.
                def clicked_active():
                    session.xdotool(["mousemove", "512", "384", "click", "1"])
                    return victim_out.find("active") or time.sleep(0.5)
                wait_for(clicked_active, 20, "the victim to hold the keyboard")
            wait_for(lambda: victim_out.find("active"), 20, "the victim to hold the keyboard")
            # Recent input in the victim: it is what focus-stealing
            # prevention weighs a new window against.
            session.xdotool(["key", "x"])
            wait_for(lambda: open(victim_log).read().startswith("x "), 10, "the victim's first key")
        before = open(victim_log).read()

        env = dict(session.client_env)
        if options.get("stale"):
            # The host program's own launch, a minute before the victim's key.
            key_time = int(before.split()[1])
            env["DESKTOP_STARTUP_ID"] = "host-launch-4242_TIME%d" % ((key_time - 60000) % 2**32)
        agent_err = None
        if options.get("token"):
            # The caller's activation token, and the agent's Wayland requests
            # written out to see where it goes.
            token = wait_for(lambda: victim_out.find("token"), 10, "the victim's activation token")
            env["XDG_ACTIVATION_TOKEN"] = token
            env["WAYLAND_DEBUG"] = "client"
            agent_err = open(os.path.join(session.dir, "agent.wayland"), "w+")
        agent_proc = session.spawn([agent], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=agent_err or subprocess.DEVNULL)
        handshake = read_line(agent_proc.stdout, 20)
        if handshake != HANDSHAKE:
            raise RowFailed("handshake %r" % handshake)
        agent_proc.stdin.write(req["line"].encode() + b"\n")
        agent_proc.stdin.flush()

        if seatless:
            # No keyboard anywhere: the agent must answer on its own.
            data, eof = read_until_eof(agent_proc.stdout, 20)
        else:
            if wayland:
                # The compositor's windows are not X windows: the victim
                # losing the keyboard is the sign that the dialog is up.
                try:
                    wait_for(lambda: victim_out.has("inactive"), 10, "the dialog")
                except RowFailed:
                    pass
            else:
                pattern = "^" + req["title"] + "$"
                wait_for(lambda: session.xdotool(["search", "--onlyvisible", "--name", pattern]), 20,
                         "the dialog to be mapped")
            # A user's reaction time, and no more.
            time.sleep(0.3)
            for keys in req["keys"]:
                session.xdotool(keys)
            data, eof = read_until_eof(agent_proc.stdout, 8)
        if not eof:
            agent_proc.kill()
        status = agent_proc.wait(timeout=10)
        time.sleep(0.1)
        stolen = open(victim_log).read()[len(before):].split("\n")
        stolen = [line.split()[0] for line in stolen if line]
        problems = []
        # Without a seat nobody can answer: every request is refused.
        expected = b"E 1\n" if seatless else req["reply"]
        if data != expected:
            problems.append("reply %r" % data)
        if eof and status != 255:
            problems.append("exit status %d" % status)
        if not eof:
            problems.append("no end of output")
        if stolen:
            problems.append("victim got " + " ".join(stolen))
        if agent_err is not None:
            agent_err.seek(0)
            requests = agent_err.read()
            if '.activate("%s", ' % token not in requests:
                problems.append("the token never reached the compositor")
            if "host-launch-4242" in requests:
                problems.append("the inherited startup ID reached the compositor")
        if problems:
            raise RowFailed("; ".join(problems))
        return True, "reply %r" % data
    except RowFailed as failure:
        return False, str(failure)
    finally:
        session.close()


def read_line(stream, timeout):
    """One line, read a byte at a time so that nothing after it is taken."""
    data = b""
    end = time.monotonic() + timeout
    fd = stream.fileno()
    while not data.endswith(b"\n") and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        chunk = os.read(fd, 1)
        if not chunk:
            break
        data += chunk
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("agent")
    parser.add_argument("--rows", default=",".join(row for row in ROWS if row not in DEBIAN13_ONLY),
                        help="rows or groups (%s), comma-separated" % ", ".join(GROUPS))
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--display-base", type=int,
                        default=int(os.environ.get("QUELSOR_DESKTOP_DISPLAY_BASE", "110")))
    args = parser.parse_args()
    agent = os.path.abspath(args.agent)
    rows = []
    for row in args.rows.split(","):
        rows += GROUPS.get(row, [row] if row else [])
    for row in rows:
        if row not in ROWS:
            parser.error("no row " + row)
        tool = ROWS[row][0]
        binary = BINARIES.get(tool, tool)
        if tool != "none" and not shutil.which(binary):
            parser.error("%s is not installed" % binary)

    free = []
    lock = threading.Lock()
    candidate = args.display_base
    while len(free) < args.jobs:
        if not os.path.exists("/tmp/.X%d-lock" % candidate) and not os.path.exists("/tmp/.X11-unix/X%d" % candidate):
            free.append(candidate)
        candidate += 1

    def one(task):
        row, attempt = task
        with lock:
            display = free.pop()
        started = time.monotonic()
        try:
            ok, detail = run_row(row, agent, display)
        finally:
            with lock:
                free.append(display)
        seconds = time.monotonic() - started
        print("%-4s %-22s %5.1fs  %s" % ("ok" if ok else "FAIL", row, seconds, detail), flush=True)
        return row, ok

    tasks = [(row, attempt) for row in rows for attempt in range(args.repeat)]
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(one, tasks))
    passed = {}
    for row, ok in results:
        passed.setdefault(row, [0, 0])
        passed[row][0] += ok
        passed[row][1] += 1
    print("\n%-22s %s" % ("row", "passed"))
    for row in rows:
        print("%-22s %d/%d" % (row, passed[row][0], passed[row][1]))
    return 0 if all(ok for _, ok in results) else 1


if __name__ == "__main__":
    sys.exit(main())
