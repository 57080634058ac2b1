#!/usr/bin/python3
"""The payroll sheet on the real accessibility bus, as a screen reader meets it.

Starts a private Xvfb, session bus and accessibility bus, and the program on a
five-row list; reads its tree over AT-SPI: one list table with its column
titles and one total row (the views laid over them are not there), a red
row's reason as its cell's description, the status bar's message in a
notification inside the status bar. Then types a refused amount with the X
keyboard and waits for the notification to come into view with the refusal,
which is what a reader speaks unasked.

Usage: sheet_bus_test.py TALLIVO AT-SPI-BUS-LAUNCHER
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

LIST = "氏名,支給額,金種指定\n" \
       "山田 太郎,215400,\n佐藤 花子,198750,\n鈴木 一郎,243120,\n" \
       "高橋 次郎,4000,\n田中 美咲,1500,only=1000\n"
TIMEOUT = 20.0


def fail(message):
    print("FAIL:", message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, test, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        # Events reach this process through its main loop.
        while GLib.main_context_default().iteration(False):
            pass
        try:
            found = test()
        except GLib.Error:
            found = None  # the tree changes under us
        if found:
            return found
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def children(node):
    return [c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c]


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def walk(node):
    for child in children(node):
        if showing(child):
            yield child
            yield from walk(child)


def start_display(work):
    number = os.path.join(work, "display")
    with open(number, "w") as out:
        # Xvfb takes a free display itself and names it (-displayfd).
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                 "1280x800x24", "-nolisten", "tcp"], pass_fds=(out.fileno(),),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        with open(number) as f:
            text = f.read()
        if text.endswith("\n"):
            return xvfb, ":" + text.strip()
        if xvfb.poll() is not None:
            fail("Xvfb did not start")
        time.sleep(0.05)
    fail("Xvfb named no display")


def end_helpers_of(address):
    """Ends what our private session bus started on its own (services it
    activated carry its address, which no other process has)."""
    needle = ("DBUS_SESSION_BUS_ADDRESS=" + address).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if needle in f.read().split(b"\0") and int(pid) != os.getpid():
                    os.kill(int(pid), signal.SIGTERM)
        except OSError:
            pass


def main():
    tallivo = os.path.abspath(sys.argv[1])
    launcher = sys.argv[2]
    work = tempfile.mkdtemp(prefix="tallivo-bus.")
    started = []  # process groups of our own, ended in turn
    bus_pid = None
    env = dict(os.environ)
    try:
        xvfb, display = start_display(work)
        started.append(xvfb)
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        env.update(DISPLAY=display, XDG_RUNTIME_DIR=runtime,
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1", "--address=unix:path=" + os.path.join(work, "bus")],
                             env=env, capture_output=True, text=True, timeout=TIMEOUT,
                             check=True).stdout.split("\n")
        env["DBUS_SESSION_BUS_ADDRESS"], bus_pid = out[0].strip(), int(out[1])
        started.append(subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True))
        # This process reads the tree over the same buses.
        for name in ("DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[name] = env[name]
        session = Gio.DBusConnection.new_for_address_sync(
            env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def bus_ready():
            reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "NameHasOwner",
                                      GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                      Gio.DBusCallFlags.NONE, -1, None)
            return reply.unpack()[0]
        wait_for("the accessibility bus", bus_ready)
        Atspi.init()

        said = []
        listener = Atspi.EventListener.new(
            lambda event: said.append(event.source.get_name())
            if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION else None)
        listener.register("object:state-changed:showing")

        path = os.path.join(work, "給与.csv")
        with open(path, "w", encoding="utf-8") as f:
            f.write(LIST)
        app_env = dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       LC_ALL="C.UTF-8")
        log = os.path.join(work, "tallivo.log")
        with open(log, "w") as out:
            program = subprocess.Popen([tallivo, "--sheet", path], env=app_env,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                       start_new_session=True)
        started.append(program)

        def the_sheet():
            desktop = Atspi.get_desktop(0)
            for app in children(desktop):
                if app.get_process_id() == program.pid:
                    for frame in children(app):
                        if showing(frame) and "給与.csv" in frame.get_name():
                            return frame
            if program.poll() is not None:
                fail("the program ended: %s" % program.returncode)
            return None
        frame = wait_for("the sheet on the bus", the_sheet)
        status = wait_for("the status bar", lambda: next(
            (n for n in walk(frame) if n.get_role() == Atspi.Role.STATUS_BAR), None))
        notice = wait_for("the opening message", lambda: next(
            (n for n in children(status)
             if n.get_role() == Atspi.Role.NOTIFICATION and showing(n)), None))
        if notice.get_name() != ("「給与.csv」を開きました（5 人）。"
                                 "支給額: 2 列目「支給額」(見出しが金額の列)"):
            fail("the status notification says %r" % notice.get_name())

        tables = [n for n in walk(frame) if n.get_role() == Atspi.Role.TABLE]
        names = sorted(t.get_name() for t in tables)
        if names != sorted(["給与一覧", "合計行", "銀行での払い出し"]):
            fail("the tables on the bus are %s" % names)
        rows = next(t for t in tables if t.get_name() == "給与一覧")
        if Atspi.Table.get_n_rows(rows) != 5:
            fail("the list has %d rows" % Atspi.Table.get_n_rows(rows))
        titles = [Atspi.Table.get_column_header(rows, c).get_name() for c in range(3)]
        if titles != ["No", "氏名", "支給額"]:
            fail("the list's first column titles are %s" % titles)
        red = Atspi.Table.get_accessible_at(rows, 4, 2)
        if red.get_name() != "1,500" or "金種指定では払えません" not in red.get_description():
            fail("the red row's amount reads %r, %r" % (red.get_name(), red.get_description()))
        totals = next(t for t in tables if t.get_name() == "合計行")
        total = Atspi.Table.get_accessible_at(totals, 0, 2)
        # Qt 6.4 gives cells no TableCell interface: readers ask the table.
        heading = Atspi.Table.get_column_header(totals, 2).get_name()
        if total.get_name() != "661,270" or heading != "支給額":
            fail("the total amount reads %r under %r" % (total.get_name(), heading))

        # A refused amount, typed where a person types it: the current cell.
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                 "給与\\.csv"], env=env, capture_output=True, text=True,
                                timeout=TIMEOUT).stdout.split()
        if not window:
            fail("no X window for the sheet")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=env, check=True,
                       timeout=TIMEOUT)
        subprocess.run(["xdotool", "type", "--delay", "30", "12a"], env=env, check=True,
                       timeout=TIMEOUT)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=TIMEOUT)
        wait_for("the refusal to be said", lambda: any("「12a」" in s for s in said))
        print("said:", said[-1])
        # Nothing the bridge was told named a cell it cannot find.
        with open(log, errors="replace") as f:
            complaints = [line for line in f if "qt.accessibility" in line]
        if complaints:
            fail("the bridge complained: " + "".join(complaints[:3]))
        print("PASS")
    finally:
        for process in reversed(started):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
        if bus_pid:
            try:
                os.kill(bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            end_helpers_of(env["DBUS_SESSION_BUS_ADDRESS"])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
