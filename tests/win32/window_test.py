#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""ctcss-coder.exe under Wine on a virtual X display, driven like a user would drive it.

Each case starts its own Xvfb, maps COM1 of a Wine prefix to a pseudo-terminal whose far end
this script reads (it stands in for the coder and records every byte and the line settings),
starts the program through tests/win32/winetest.sh, clicks and types with xdotool and reads
the window's pixels from screenshots (import). Without a window manager a Wine top-level
window is an X window of exactly its client area, named by its title, so the designed
client coordinates are the screenshot's.

Usage: window_test.py --exe ctcss-coder.exe --texts window_texts.exe --prefix DIR CASE
Cases: cycle, quick-click, dropped-press, answered-box, session-end, keyboard, held-keys, close-box, port-list, refusals, missing-port,
missing-port-hu (in a Hungarian locale), info, dpi, and installer (--installer SETUP.exe: its pages and finish page in Hungarian);
"screenshots DIR" writes the windows' pictures for the documentation; "demo-screenshot DIR" the
picture of --demo (windows-demo.png).
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WINETEST = os.path.join(HERE, "winetest.sh")
TITLE = " CTCSS - DTMF coder"
INFO_TITLE = " Info"
OPEN_DIALOG = "(Open|Megnyit\u00e1s)"

# The designed client geometry this test checks against comes from the forms themselves.
sys.path.insert(0, os.path.join(ROOT, "tools", "forms"))


class Failure(Exception):
    pass


class NotShown(Exception):
    """The case could not arrange what it shows on this machine (too slow, say): it is
    reported to ctest as skipped, never as passed."""


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(what, predicate, timeout=30.0, step=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


def design(form_file):
    """The designed controls of a form, by name: (x, y, width, height)."""
    import xml.etree.ElementTree as ET

    root = ET.parse(os.path.join(ROOT, "res", form_file)).getroot()
    form = root.find("widget")
    controls = {}
    for widget in [form] + form.findall("widget"):
        rect = widget.find("property[@name='geometry']/rect")
        controls[widget.get("name")] = tuple(
            int(rect.findtext(k)) for k in ("x", "y", "width", "height"))
    return controls


MAIN = design("ct1.ui")
INFO = design("info.ui")


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


# --- the X display --------------------------------------------------------------------


class Display:
    """An Xvfb of our own on a display number nobody uses. Numbers are drawn at random from a
    high range rather than taken lowest-first: a number that another server has just left
    made Wine fail to reach the display now and then."""

    def __init__(self):
        import random

        for _ in range(50):
            number = random.randint(100, 999)
            if (os.path.exists("/tmp/.X%d-lock" % number) or
                    os.path.exists("/tmp/.X11-unix/X%d" % number) or
                    self._abstract_socket_taken(number)):
                continue
            self.process = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.name = ":%d" % number
            socket = "/tmp/.X11-unix/X%d" % number
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and self.process.poll() is None:
                if os.path.exists(socket) and subprocess.run(
                        ["xdotool", "getdisplaygeometry"], env=self.env(),
                        capture_output=True, timeout=10).returncode == 0:
                    return
                time.sleep(0.1)
            self.stop()
        raise Failure("Xvfb did not start")

    @staticmethod
    def _abstract_socket_taken(number):
        try:
            with open("/proc/net/unix", errors="replace") as f:
                return ("@/tmp/.X11-unix/X%d" % number) in f.read()
        except OSError:
            return False

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


# --- the coder on a pseudo-terminal ---------------------------------------------------


class PtyCoder:
    """The far end of a pseudo-terminal: records every byte and the line settings under which
    bytes arrived. Holding the near end open too keeps the terminal alive between the
    program's opens."""

    # While the line is held, how often it lets a byte or two through: well within the
    # program's time-out for one byte's write, so that the upload goes on, barely moving.
    CRAWL_STEP = 0.4

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.received = bytearray()
        self.settings = []
        self.lock = threading.Lock()
        self.running = True
        self.hold_at = None  # hold the line once this many bytes have arrived
        self.held = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def hold_after(self, count):
        """Holds the line (the terminal's output suspended, as by a far end that stops
        taking bytes) as soon as `count` bytes have arrived, and then lets a byte or two
        through every CRAWL_STEP seconds until release(): the upload is under way and
        cannot end by itself, whatever the load, while it still never waits on one byte
        long enough to give the line up."""
        with self.lock:
            self.hold_at = count

    def release(self):
        with self.lock:
            self.hold_at = None

    def _read(self):
        opened_at = None  # when the held line was last let go
        while self.running:
            with self.lock:
                holding = self.hold_at is not None
            try:
                if self.held and not holding:
                    termios.tcflow(self.slave, termios.TCOON)
                    self.held = False
                timeout = 0.1
                if self.held and opened_at is None:
                    timeout = max(0.0, self.next_step - time.monotonic())
                ready, _, _ = select.select([self.master], [], [], timeout)
                if self.held:
                    if ready and opened_at is not None:
                        # Bytes came through: held again at once.
                        termios.tcflow(self.slave, termios.TCOOFF)
                        opened_at = None
                        self.next_step = time.monotonic() + self.CRAWL_STEP
                    elif not ready and opened_at is None and time.monotonic() >= self.next_step:
                        opened_at = time.monotonic()
                        termios.tcflow(self.slave, termios.TCOON)
                if not ready:
                    continue
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                continue
            attrs = termios.tcgetattr(self.slave)
            with self.lock:
                self.received.extend(data)
                self.settings.append(attrs)
                hold = self.hold_at is not None and len(self.received) >= self.hold_at
            if hold and not self.held:
                termios.tcflow(self.slave, termios.TCOOFF)
                self.held = True
                opened_at = None
                self.next_step = time.monotonic() + self.CRAWL_STEP

    def bytes(self):
        with self.lock:
            return bytes(self.received)

    def line_settings(self):
        with self.lock:
            return list(self.settings)

    def close(self):
        self.running = False
        self.thread.join(2)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


def describe_line(attrs):
    iflag, _, cflag, _, ispeed, ospeed, _ = attrs
    size = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
    speeds = {getattr(termios, "B%d" % b): b for b in (9600, 19200, 38400, 57600, 115200)}
    return {
        "speed": speeds.get(ospeed, ospeed),
        "data bits": size,
        "parity": bool(cflag & termios.PARENB),
        "two stop bits": bool(cflag & termios.CSTOPB),
        "rts/cts": bool(cflag & getattr(termios, "CRTSCTS", 0)),
        "xon/xoff": bool(iflag & (termios.IXON | termios.IXOFF)),
    }


CODER_LINE = {"speed": 19200, "data bits": 8, "parity": False, "two stop bits": False,
              "rts/cts": False, "xon/xoff": False}


# --- Wine -----------------------------------------------------------------------------


class Wine:
    def __init__(self, prefix, display):
        self.prefix = prefix
        self.display = display

    def call(self, *args, timeout=120):
        out = tempfile.NamedTemporaryFile(delete=False)
        out.close()
        try:
            rc = subprocess.run([WINETEST, *args], stdin=subprocess.DEVNULL,
                                stdout=open(out.name, "wb"), stderr=subprocess.STDOUT,
                                env=self.display.env(), timeout=timeout).returncode
            with open(out.name, "rb") as f:
                text = f.read().decode(errors="replace")
        finally:
            os.unlink(out.name)
        if rc != 0:
            raise Failure("winetest.sh %s failed (%d): %s" % (" ".join(args), rc, text))
        return text

    def map_port(self, name, device):
        self.call("map-port", "--prefix", self.prefix, name, device)

    COLOURS_KEY = r"HKCU\Control Panel\Colors"
    MOUSE_KEY = r"HKCU\Control Panel\Mouse"

    def values(self, key):
        """The string values of the registry key `key`: name -> value."""
        text = self.call("run", "--prefix", self.prefix, "--timeout", "60", "reg", "query", key)
        found = {}
        for line in text.replace("\r", "").splitlines():
            fields = line.split(None, 2)
            if len(fields) == 3 and fields[1] == "REG_SZ":
                found[fields[0]] = fields[2].strip()
        return found

    def set_values(self, key, values):
        """Sets each value of `values` under `key`; None deletes it."""
        for name, value in values.items():
            if value is None:
                self.call("run", "--prefix", self.prefix, "--timeout", "60", "reg", "delete",
                          key, "/v", name, "/f")
                continue
            if isinstance(value, tuple):
                value = "%d %d %d" % value  # a scheme colour
            self.call("run", "--prefix", self.prefix, "--timeout", "60", "reg", "add",
                      key, "/v", name, "/d", str(value), "/f")

    def start(self, exe, logdir, exe_args=()):
        self.out = os.path.join(logdir, "program.out")
        self.err = os.path.join(logdir, "program.err")
        env = self.display.env()
        # Wine's own errors, shown when the program does not come up.
        env.setdefault("WINEDEBUG", "err+all,fixme-all")
        return subprocess.Popen(
            [WINETEST, "run", "--prefix", self.prefix, "--timeout", "180", "--out", self.out,
             "--err", self.err, exe, *exe_args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, env=env)

    def stop(self):
        subprocess.run([WINETEST, "stop", "--prefix", self.prefix], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        # Until the server has gone: the next session's programs must not find the old one,
        # whose desktop process still belongs to this display.
        subprocess.run([WINETEST, "wait", "--prefix", self.prefix], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)


# --- windows, input and pixels --------------------------------------------------------


class Image:
    def __init__(self, ppm):
        # P6, width, height, maxval, then the pixels.
        parts = []
        at = 0
        while len(parts) < 4:
            while ppm[at:at + 1].isspace():
                at += 1
            if ppm[at:at + 1] == b"#":
                at = ppm.index(b"\n", at) + 1
                continue
            end = at
            while not ppm[end:end + 1].isspace():
                end += 1
            parts.append(ppm[at:end])
            at = end
        check(parts[0] == b"P6" and parts[3] == b"255", "screenshot is no 8-bit PPM")
        self.width, self.height = int(parts[1]), int(parts[2])
        self.data = ppm[at + 1:]

    def px(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def box(self, box):
        x0, y0, w, h = box
        return [self.px(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)]


def is_maroon(p, tolerance=60):
    # clMaroon is 128,0,0; smoothed text edges blend it with what lies beneath.
    r, g, b = p
    return r >= 90 and g <= tolerance and b <= tolerance and r - max(g, b) >= 60


class X:
    def __init__(self, display):
        self.display = display

    def tool(self, *args, timeout=15, check_rc=True):
        result = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL,
                                capture_output=True, env=self.display.env(), timeout=timeout)
        if check_rc and result.returncode != 0:
            raise Failure("xdotool %s failed: %s" % (" ".join(args), result.stderr.decode()))
        return result.stdout.decode()

    def windows(self, title, visible=True):
        """Windows named exactly `title`, each as (id, width, height)."""
        args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", "^%s$" % title]
        ids = self.tool(*args, check_rc=False).split()
        found = []
        for wid in ids:
            geometry = self.tool("getwindowgeometry", wid, check_rc=False)
            for line in geometry.splitlines():
                if "Geometry:" in line:
                    w, h = line.split()[-1].split("x")
                    found.append((wid, int(w), int(h)))
        return found

    def window(self, title, size=None, timeout=30):
        def find():
            for wid, w, h in self.windows(title):
                if size is None or (w, h) == size:
                    return wid
            return None
        return wait_for("the window \"%s\"" % title.strip(), find, timeout)

    def shot(self, wid):
        result = subprocess.run(["import", "-window", wid, "-depth", "8", "ppm:-"], stdin=subprocess.DEVNULL,
                                capture_output=True, env=self.display.env(), timeout=30)
        check(result.returncode == 0, "import failed: %s" % result.stderr.decode())
        return Image(result.stdout)

    def click(self, wid, point, count=1):
        x, y = point
        self.tool("mousemove", "--window", wid, str(x), str(y))
        args = ["click"] + (["--repeat", str(count), "--delay", "80"] if count > 1 else []) + ["1"]
        self.tool(*args)

    def focus(self, wid):
        self.tool("windowfocus", "--sync", wid, check_rc=False)
        time.sleep(0.3)

    def keys(self, *keys):
        for key in keys:
            self.tool("key", "--clearmodifiers", key)
            time.sleep(0.3)

    def type(self, text):
        self.tool("type", "--delay", "50", text, timeout=60)


# --- the program's session ------------------------------------------------------------


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def read_texts(args, wine, title=None):
    check(args.texts, "--texts window_texts.exe is needed for this case")
    command = ["run", "--prefix", wine.prefix, "--timeout", "60", args.texts]
    return wine.call(*(command + ([title] if title else [])), timeout=90).replace("\r", "")


class Session:
    """The program on a display of its own. `colours` are scheme colours and `settings` other
    registry values ({key: {name: value}}) the prefix holds while the program runs; the prefix
    is shared by the cases, so each is given back as it was afterwards."""

    def __init__(self, args, colours=None, coder=True, main_size=None, exe_args=(),
                 settings=None):
        self.args = args
        self.exe_args = tuple(exe_args)
        self.logdir = tempfile.mkdtemp(prefix="ctcss-window-")
        self.display = Display()
        self.x = X(self.display)
        self.wine = Wine(args.prefix, self.display)
        self.coder = PtyCoder() if coder else None
        self.program = None
        self.settings = dict(settings or {})
        if colours:
            self.settings[Wine.COLOURS_KEY] = colours
        self.saved = {}
        self.main_size = main_size or (MAIN["TForm1"][2], MAIN["TForm1"][3])

    def __enter__(self):
        try:
            # The mapping restarts the prefix's server, so the program finds the port and
            # Wine's own processes come up on this display. COM1 leads to the coder through
            # a link of this session's own, which unplug() removes: the terminal's own name
            # goes to the next terminal anyone opens once it closes.
            device = "/dev/null"
            if self.coder:
                device = os.path.join(self.logdir, "coder")
                os.symlink(self.coder.path, device)
            self.wine.map_port("COM1", device)
            if self.settings:
                for key, values in self.settings.items():
                    before = self.wine.values(key)
                    self.saved[key] = {name: before.get(name) for name in values}
                    self.wine.set_values(key, values)
                self.wine.call("stop", "--prefix", self.args.prefix)
            self.program = self.wine.start(self.args.exe, self.logdir, self.exe_args)
            try:
                self.main = self.x.window(TITLE, self.main_size, 60)
            except Failure as e:
                raise Failure("%s; on display %s the program %s and said: %s" % (
                    e, self.display.name, "is running" if self.program.poll() is None else
                    "ended with %d" % self.program.returncode, self.program_output()))
            time.sleep(0.5)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def texts(self, title=None):
        """The texts of the visible windows (all, or those whose title holds `title`), as
        window_texts.exe prints them."""
        return read_texts(self.args, self.wine, title)

    def __exit__(self, *exc):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
        try:
            # The prefix is shared by the cases: the next one starts from its usual settings.
            if self.saved:
                self.wine.call("stop", "--prefix", self.args.prefix)
                for key, values in self.saved.items():
                    self.wine.set_values(key, values)
            self.wine.stop()
        finally:
            if self.coder is not None:
                self.coder.close()
            self.display.stop()
        return False

    def unplug(self):
        """The coder's device goes away: COM1 then leads nowhere, whatever terminals other
        programs open meanwhile."""
        os.unlink(os.path.join(self.logdir, "coder"))

    def shot(self):
        return self.x.shot(self.main)

    def wait_exit(self, timeout=30):
        try:
            rc = self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)
        check(rc == 0, "the program ended with %d: %s" % (rc, self.program_output()))

    def program_output(self):
        text = ""
        for name in (self.wine.out, self.wine.err):
            if os.path.exists(name):
                with open(name, errors="replace") as f:
                    text += f.read()
        return text

    def click(self, control, count=1):
        self.x.click(self.main, centre(MAIN[control]), count)

    def load(self, control, path, count=1):
        """Clicks `control` and picks `path` in the open dialog (a bare name: in the folder
        the dialog starts in)."""
        self.click(control, count)
        # Titled in Wine's language: "Open", or "Megnyitás" in a Hungarian locale.
        dialog = self.x.window(OPEN_DIALOG, None, 30)
        # Keys typed before the dialog is ready for them get lost on a busy machine.
        time.sleep(0.7)
        name = windows_path(path) if os.path.isabs(path) else path
        if name.isascii():
            self.x.focus(dialog)
            self.x.tool("key", "--clearmodifiers", "ctrl+a")
            self.x.type(name)
        else:
            # xdotool types a letter the keyboard map lacks on a key code it remaps for
            # that letter alone; Wine may read the key after the map has changed again,
            # and the letter is lost (likelier on a busy machine). So such a name is put
            # into the field whole, as a paste would.
            title = self.x.tool("getwindowname", dialog).strip()
            said = self.wine.call("run", "--prefix", self.wine.prefix, "--timeout", "60",
                                  self.args.texts, "--set", title, name, timeout=90)
            check("set: " + name in said.replace("\r", "").splitlines(),
                  "the open dialog's name field did not take %r: %r" % (name, said))
            self.x.focus(dialog)
        self.x.keys("Return")
        wait_for("the open dialog to close", lambda: not self.x.windows(OPEN_DIALOG), 20)
        return dialog

    def load_ready(self, panel, path):
        """Loads `path` with `panel` and waits for the panel to show it loaded."""
        self.load(panel, path)
        try:
            wait_for("the panel to show the loaded file",
                     lambda: self.shot().px(*panel_inside(panel)) == READY, 10)
        except Failure as e:
            boxes = self.x.windows("Bet\u00f6lt\u00e9si hiba")
            if boxes:
                raise Failure("%s: the file %r was refused: %s" % (
                    e, path, read_texts(self.args, self.wine, "Bet\u00f6lt\u00e9si hiba")))
            raise

    def answer_box(self, title, size_not=None, painted=None, what="its contents"):
        """Waits for a message box titled `title`, shoots it and presses its OK. With
        `painted`, shoots it until the shot satisfies it: a box is mapped before it is
        painted, and on a loaded machine half a second may not be enough."""
        def find():
            for wid, w, h in self.x.windows(title):
                if (w, h) != size_not:
                    return wid, w, h
            return None
        wid, w, h = wait_for("the message box \"%s\"" % title.strip(), find, 30)
        time.sleep(0.5)
        image = self.x.shot(wid)
        if painted is not None and not painted(image):
            def repainted():
                shot = self.x.shot(wid)
                return shot if painted(shot) else None
            image = wait_for("the message box \"%s\" to show %s" % (title.strip(), what),
                             repainted, 30)
        self.x.focus(wid)
        self.x.keys("Return")
        wait_for("the box \"%s\" to close" % title.strip(),
                 lambda: all(i != wid for i, _, _ in self.x.windows(title)), 15)
        return image


# --- looks ----------------------------------------------------------------------------

GREY = (0x80, 0x80, 0x80)
READY = (0x41, 0x6F, 0xA0)  # steel blue
UPLOADING = (0xD2, 0x52, 0x11)


def panel_inside(panel):
    x, y, _, _ = MAIN[panel]
    return x + 6, y + 6  # just inside the 4-pixel bevel, clear of the caption


def check_panel(image, panel, fill, colours):
    x, y, w, h = MAIN[panel]
    check(image.px(*panel_inside(panel)) == fill,
          "%s is filled with %s, not %s" % (panel, image.px(*panel_inside(panel)), fill))
    light, dark = colours["ButtonHilight"], colours["ButtonShadow"]
    for i in range(4):
        check(image.px(x + i, y + h // 2) == light, "%s: left bevel pixel %d is %s, not %s"
              % (panel, i, image.px(x + i, y + h // 2), light))
        check(image.px(x + w // 3, y + i) == light, "%s: top bevel pixel %d" % (panel, i))
        check(image.px(x + w - 1 - i, y + h // 2) == dark,
              "%s: right bevel pixel %d is %s, not %s"
              % (panel, i, image.px(x + w - 1 - i, y + h // 2), dark))
        check(image.px(x + w // 3, y + h - 1 - i) == dark, "%s: bottom bevel pixel %d" % (panel, i))
    # The caption: white, centred, in the inner box.
    inner = image.box((x + 4, y + 4, w - 8, h - 8))
    white = sum(1 for p in inner if min(p) >= 235)
    check(white >= 60, "%s shows no white caption (%d white pixels)" % (panel, white))
    xs = [x + 4 + i % (w - 8) for i, p in enumerate(inner) if min(p) >= 235]
    middle = (min(xs) + max(xs)) / 2
    check(abs(middle - (x + w / 2)) <= 3, "%s: caption is not centred (%.1f)" % (panel, middle))


def label_box(label):
    return MAIN[label]


def maroon_count(image, box):
    return sum(1 for p in image.box(box) if is_maroon(p))


def led_lit(image):
    r, g, b = image.px(*centre(MAIN["ComLed1"]))
    return g >= 180 and g > r + 100 and g > b + 100


def led_dark(image):
    r, g, b = image.px(*centre(MAIN["ComLed1"]))
    return g < 110 and g > r and g > b


def background_error(image, picture, size, area):
    """Mean difference per channel between `area` of the shot and the picture stretched to
    `size`, as ImageMagick stretches it (the program's smoothing differs a little)."""
    w, h = size
    ppm = subprocess.run(["convert", os.path.join(ROOT, "res", picture), "-resize",
                          "%dx%d!" % (w, h), "-depth", "8", "ppm:-"], capture_output=True, timeout=60).stdout
    expected = Image(ppm)
    got = image.box(area)
    want = expected.box(area)
    return sum(abs(a - b) for p, q in zip(got, want) for a, b in zip(p, q)) / (3 * len(got))


# Scheme colours of our own, so the bevels show that they come from the system.
COLOURS = {"ButtonHilight": (250, 240, 120), "ButtonShadow": (40, 90, 160),
           "ButtonFace": (200, 230, 210)}


def data_file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(text)
    return path


SAMPLE = (b"V01 145.6000 -0.600 67.0 MINTAVAROS\r\nV02 145.6625 -0.600 110.9 # PELDA\r\n" * 12 +
          b"END$ this comes after the end mark\r\n")


def expected_upload(start, text):
    stored = text[:text.index(b"$") + 1].replace(b"\r", b"").replace(b"\n", b"")
    return start + stored


# --- the cases ------------------------------------------------------------------------


def case_cycle(args):
    """Open the port, load through the dialog, upload, close with "#", exit: the bytes on the
    line and the looks at every step."""
    folder = tempfile.mkdtemp(prefix="adatfriss\u00edt\u0151-")
    path = data_file(folder, "\u00e1tj\u00e1tsz\u00f3k-\u0171.vhf", SAMPLE)
    expected = expected_upload(b"<", SAMPLE)
    with Session(args, COLOURS) as s:
        image = s.shot()
        for panel in ("Panel1", "Panel2", "Panel3", "Panel4"):
            check_panel(image, panel, GREY, COLOURS)
        for label in ("Label1", "Label2", "Label3", "Label4"):
            check(maroon_count(image, label_box(label)) == 0, "%s shows at start" % label)
        label_before = image.box(label_box("Label1"))
        check(led_dark(image), "the LED is not dark at start: %s" % (image.px(*centre(MAIN["ComLed1"])),))
        error = background_error(image, "main-background.bmp", (497, 313), (0, 0, 50, 30))
        check(error < 12, "the background picture is not stretched over the window (%.1f)" % error)

        s.click("Button6")
        wait_for("the LED to light", lambda: led_lit(s.shot()), 15)
        check(s.coder.bytes() == b"", "opening sent %r" % s.coder.bytes())

        s.load_ready("Panel3", path)
        image = s.shot()
        check_panel(image, "Panel3", READY, COLOURS)
        for panel in ("Panel1", "Panel2", "Panel4"):
            check_panel(image, panel, GREY, COLOURS)  # disabled, drawn as before
        check(maroon_count(image, label_box("Label1")) >= 15, "Label1 shows no count")
        # Centred in its box, and transparent: away from the digits the picture shows.
        lx, ly, lw, lh = label_box("Label1")
        xs = [lx + i % lw for i, p in enumerate(image.box(label_box("Label1"))) if is_maroon(p)]
        check(abs((min(xs) + max(xs)) / 2 - (lx + lw / 2)) <= 3, "the count is not centred")
        after = image.box(label_box("Label1"))
        for corner in (0, lw - 1, (lh - 1) * lw, lh * lw - 1):
            check(after[corner] == label_before[corner],
                  "the count label covers the picture at its corners")

        s.click("Panel4")  # disabled: nothing happens
        time.sleep(1.0)
        check(not s.x.windows(OPEN_DIALOG), "a disabled panel took a click")

        s.click("Panel3")
        wait_for("the upload to arrive", lambda: s.coder.bytes() == expected, 90, 0.5)
        wait_for("the panel to turn grey again",
                 lambda: s.shot().px(*panel_inside("Panel3")) == GREY, 30)
        image = s.shot()
        check(maroon_count(image, label_box("Label1")) == 0, "Label1 still shows after the upload")
        check_panel(image, "Panel3", GREY, COLOURS)

        s.click("Button6")
        try:
            wait_for("the close mark", lambda: s.coder.bytes() == expected + b"#", 15)
        except Failure as e:
            raise Failure("%s; the line carried %r after the upload" % (e, s.coder.bytes()[len(expected):]))
        wait_for("the LED to go dark", lambda: led_dark(s.shot()), 15)
        for attrs in s.coder.line_settings():
            check(describe_line(attrs) == CODER_LINE,
                  "bytes arrived at %s" % describe_line(attrs))

        s.click("Button5")
        s.wait_exit()
        check(s.coder.bytes() == expected + b"#", "exiting with the port closed sent %r"
              % s.coder.bytes()[len(expected) + 1:])


def case_quick_click(args):
    """A loaded panel clicked with the port closed says so ("ComPort hiba"); clicked again
    soon after "Megnyit\u00e1s", well before a user could have seen the LED light, it
    uploads: a click the window takes is never dropped without a sign. Then the same with the
    port closed and opened again in between, and with the clicks closer still."""
    folder = tempfile.mkdtemp(prefix="ctcss-quick-")
    path = data_file(folder, "gyors.uhf", SAMPLE)
    upload = expected_upload(b">", SAMPLE)
    with Session(args) as s:
        expected = b""
        for pause in (0.4, 0.15, 0.4):
            s.load_ready("Panel4", path)
            s.click("Panel4")
            s.answer_box("ComPort hiba")
            s.click("Button6")
            time.sleep(pause)
            s.click("Panel4")
            expected += upload
            try:
                wait_for("the upload to arrive", lambda: s.coder.bytes() == expected, 30, 0.5)
            except Failure as e:
                raise Failure("%s (a click %.2f s after the open); the line carried %r, the "
                              "panel shows %s" % (e, pause, s.coder.bytes()[len(expected) - len(upload):][:40],
                                                  s.shot().px(*panel_inside("Panel4"))))
            wait_for("the panel to turn grey again",
                     lambda: s.shot().px(*panel_inside("Panel4")) == GREY, 30)
            s.click("Button6")
            expected += b"#"
            wait_for("the close mark", lambda: s.coder.bytes() == expected, 15)
            wait_for("the LED to go dark", lambda: led_dark(s.shot()), 15)


def case_dropped_press(args):
    """The system pairs two presses into a double click by time and place alone. A press the
    window dropped while an upload ran must not make the next click, soon after the upload has
    ended, into a second press that does nothing: that click opens the open dialog. The pair is
    arranged within the double-click time (500 ms), tried again where the machine was late."""
    folder = tempfile.mkdtemp(prefix="ctcss-dropped-")
    # Long enough (about 1 s on the line) for a press during it to be dropped.
    text = b"D01 438.6250 -7.600 DSTAR PELDA\r\n" * 57 + b"$"
    path = data_file(folder, "hosszu.dvs", text)
    upload = expected_upload(b"]", text)
    grey = lambda: s.shot().px(*panel_inside("Panel1")) == GREY

    def dialog_opened(what):
        try:
            dialog = s.x.window(OPEN_DIALOG, None, 20)
        except Failure:
            raise Failure("%s did nothing: no open dialog, the panel shows %s"
                          % (what, s.shot().px(*panel_inside("Panel1"))))
        s.x.focus(dialog)
        s.x.keys("Escape")
        wait_for("the open dialog to close", lambda: not s.x.windows(OPEN_DIALOG), 20)

    with Session(args) as s:
        s.click("Button6")
        wait_for("the port to open", lambda: led_lit(s.shot()), 15)
        expected = b""
        busy = None
        for attempt in range(4):
            s.load_ready("Panel1", path)
            started = time.monotonic()
            s.click("Panel1")
            expected += upload
            if busy is not None:
                time.sleep(max(0.0, busy - 0.3))
                first = time.monotonic()
                s.click("Panel1")  # while the upload still runs: dropped
                dropped = not grey()
            wait_for("the upload to end", grey, 30, 0.01)
            ended = time.monotonic()
            check(s.coder.bytes() == expected, "the upload sent %r" % s.coder.bytes()[-40:])
            if busy is None:
                busy = ended - started
                continue
            time.sleep(max(0.0, first + 0.42 - time.monotonic()))
            second = time.monotonic()
            s.click("Panel1")
            dialog_opened("a click %.2f s after the upload ended and %.2f s after a dropped "
                          "press" % (second - ended, second - first))
            if dropped and second - first < 0.5:
                break
        check(s.coder.bytes() == expected, "the line carried %r" % s.coder.bytes()[len(expected):])
        if not (dropped and second - first < 0.5):
            raise NotShown("the dropped press and the click after it were not arranged within "
                           "500 ms in %d tries" % attempt)


# A double-click time long enough for a user's answer to a box to fall inside it, so that what
# the panel does with a press the system pairs across the box does not race the clock.
LONG_DOUBLE_CLICK = 5.0
LONG_DOUBLE_CLICK_SETTINGS = {Wine.MOUSE_KEY: {"DoubleClickSpeed": "%d" % (LONG_DOUBLE_CLICK * 1000)}}


def case_answered_box(args):
    """With a double-click time of 5 s, a press on the panel soon after the box or dialog its
    last click brought up was answered is a click of its own, not the second press of a double
    click: the open dialog, then "ComPort hiba" answered with Enter and the panel clicked
    again at once (the box again), then the user's own sequence: the box, Enter,
    "Megnyit\u00e1s" and the panel 0.4 s later (the upload)."""
    folder = tempfile.mkdtemp(prefix="ctcss-answered-")
    path = data_file(folder, "valasz.uhf", SAMPLE)
    upload = expected_upload(b">", SAMPLE)

    def box_shown(what, gap):
        try:
            wait_for("the box", lambda: s.x.windows("ComPort hiba"), 5, 0.1)
        except Failure:
            raise Failure("%s, %.2f s after the press that brought it up, did nothing: no "
                          "\u201eComPort hiba\u201d, the panel shows %s"
                          % (what, gap, s.shot().px(*panel_inside("Panel4"))))

    with Session(args, settings=LONG_DOUBLE_CLICK_SETTINGS) as s:
        pressed = time.monotonic()
        s.load_ready("Panel4", path)
        clicked = time.monotonic()
        s.click("Panel4")
        box_shown("a click after the open dialog was answered", clicked - pressed)
        s.answer_box("ComPort hiba")
        pressed, clicked = clicked, time.monotonic()
        s.click("Panel4")
        box_shown("a click after \u201eComPort hiba\u201d was answered with Enter",
                  clicked - pressed)
        if clicked - pressed >= LONG_DOUBLE_CLICK:
            raise NotShown("the box was answered %.2f s after the press that brought it up, "
                           "outside the double-click time" % (clicked - pressed))
        s.answer_box("ComPort hiba")
        s.click("Button6")
        time.sleep(0.4)
        pressed, clicked = clicked, time.monotonic()
        s.click("Panel4")
        try:
            wait_for("the upload to arrive", lambda: s.coder.bytes() == upload, 30, 0.5)
        except Failure as e:
            raise Failure("%s (a click 0.4 s after the open, %.2f s after the press that brought "
                          "up the box); the line carried %r, the panel shows %s"
                          % (e, clicked - pressed, s.coder.bytes()[:40],
                             s.shot().px(*panel_inside("Panel4"))))


def case_keyboard(args):
    """The focus starts on "Kilépés"; Tab goes to the port list, the toggle and "i", and
    passes over the list while the port is open; Enter presses the focused button; exiting
    with the port open says "#"."""
    with Session(args) as s:
        s.x.focus(s.main)
        s.x.keys("Tab", "Tab", "Return")  # Kilépés -> port list -> toggle: opens
        wait_for("the port to open", lambda: led_lit(s.shot()), 15)
        s.x.keys("Tab", "Tab", "Tab", "Return")  # -> "i" -> Kilépés -> (list locked) -> toggle
        wait_for("the close mark", lambda: s.coder.bytes() == b"#", 15)
        wait_for("the LED to go dark", lambda: led_dark(s.shot()), 15)
        s.x.keys("Return")  # the toggle kept the focus: opens again
        wait_for("the port to open again", lambda: led_lit(s.shot()), 15)
        s.x.keys("Tab", "Tab", "Return")  # -> "i" -> Kilépés
        s.wait_exit()
        try:
            wait_for("the close mark", lambda: s.coder.bytes() == b"##", 5)
        except Failure:
            raise Failure("closing and exiting with the port open sent %r" % s.coder.bytes())


def case_held_keys(args):
    """Enter held down on the toggle presses it once, however long the key repeats (the
    virtual X server repeats it); Space presses the focused button as Enter does."""
    with Session(args) as s:
        s.x.focus(s.main)
        s.x.keys("Tab", "Tab")  # Kilépés -> port list -> toggle
        s.x.tool("keydown", "Return")
        time.sleep(2.0)
        s.x.tool("keyup", "Return")
        wait_for("the port to open", lambda: led_lit(s.shot()), 15)
        time.sleep(1.0)
        check(led_lit(s.shot()) and s.coder.bytes() == b"",
              "a held Enter pressed the toggle more than once (the line heard %r)"
              % s.coder.bytes())
        s.x.keys("Tab", "Tab", "space")  # -> "i" -> Kilépés
        s.wait_exit()
        wait_for("the close mark on the way out", lambda: s.coder.bytes() == b"#", 5)


def case_close_box(args):
    """Closing the window from its system menu (Alt+F4) during an upload: the upload ends,
    then the program, and no close mark goes out."""
    folder = tempfile.mkdtemp(prefix="ctcss-close-")
    # Nearly a full buffer, so the upload lasts long enough (about 0.3 s here) for the close
    # to come while it runs; the outcome must be the same if it comes just after.
    text = b"D01 438.6250 -7.600 DSTAR PELDA\r\n" * 57 + b"$"
    path = data_file(folder, "closing.dvs", text)
    expected = expected_upload(b"]", text)
    check(len(expected) <= 1901, "the test's file is larger than the buffer")
    with Session(args) as s:
        s.click("Button6")
        wait_for("the port to open", lambda: led_lit(s.shot()), 15)
        s.load("Panel1", path)
        s.click("Panel1")
        s.x.keys("alt+F4")
        s.wait_exit()
        time.sleep(0.5)
        check(s.coder.bytes() == expected, "closing during the upload sent %r, not the upload"
              % s.coder.bytes()[:80])


def case_session_end(args):
    """A logoff during an upload (WM_QUERYENDSESSION, then WM_ENDSESSION, as Windows sends
    them): the window agrees to it, the upload stops before its next byte, and by the time it
    has returned from WM_ENDSESSION, after which Windows ends the program, the record is
    ended with its "$"; no close mark goes out, and no box waits for an answer."""
    check(args.end_session, "--end-session end_session.exe is needed for this case")
    folder = tempfile.mkdtemp(prefix="ctcss-session-")
    text = b"D01 438.6250 -7.600 DSTAR PELDA\r\n" * 57 + b"$"
    path = data_file(folder, "logoff.dvs", text)
    expected = expected_upload(b"]", text)
    with Session(args) as s:
        s.click("Button6")
        wait_for("the port to open", lambda: led_lit(s.shot()), 15)
        s.load_ready("Panel1", path)
        # The helper is started first and waits for its trigger: a Wine process takes longer
        # to start than the upload takes to be written.
        trigger = os.path.join(folder, "now")
        said_path = os.path.join(folder, "said.txt")
        helper = subprocess.Popen(
            [WINETEST, "run", "--prefix", args.prefix, "--timeout", "90", "--out", said_path,
             args.end_session, TITLE, windows_path(trigger)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
            env=s.display.env())

        def said():
            with open(said_path, errors="replace") as f:
                return f.read().replace("\r", "")

        wait_for("the helper to find the window",
                 lambda: os.path.exists(said_path) and "ready" in said(), 60, 0.1)
        # Into a pseudo-terminal the bytes are written in a fraction of a second, quicker
        # than a message reaches the window on a busy machine: the line is held once the
        # upload is under way, so the session's end comes during it whenever it comes.
        s.coder.hold_after(50)
        s.click("Panel1")
        wait_for("the upload to begin", lambda: s.coder.held, 15, 0.01)
        open(trigger, "w").close()
        try:
            helper.wait(60)
        except subprocess.TimeoutExpired:
            helper.kill()
            raise Failure("end_session.exe did not end")
        finally:
            s.coder.release()
        said = said()
        check("query: 1" in said, "the window did not agree to the session's end: %r" % said)
        check("ended" in said, "the window did not return from WM_ENDSESSION: %r" % said)
        # What the coder has once the window returned, and a moment after.
        time.sleep(0.5)
        got = s.coder.bytes()
        check(got.endswith(b"$"), "the record was not ended: ...%r" % got[-20:])
        check(len(got) < len(expected), "the upload went out whole: the session's end did not stop it")
        check(expected.startswith(got[:-1]), "other bytes than the upload's: %r" % got[:40])
        check(b"#" not in got, "a close mark went out")
        titles = [line[len("window: "):] for line in s.texts().splitlines()
                  if line.startswith("window: ")]
        check(titles.count(TITLE) == 1 and len(titles) == 1,
              "a box was left waiting for an answer: %r" % titles)


def case_port_list(args):
    """A port that appears while the program runs (an adapter plugged in) is offered when the
    list is opened, and the choice made before is kept."""
    with Session(args) as s:
        # COM9 has no device behind it: choosing it and opening shows that it was offered.
        s.wine.call("run", "--prefix", args.prefix, "--timeout", "60", "reg", "add",
                    r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM", "/v", "CtcssPlugged", "/d", "COM9",
                    "/f")
        s.click("ComComboBox1")  # opens the list, which reads the ports again
        time.sleep(1.0)
        s.x.keys("Escape")
        s.click("Button6")  # COM1 is still the choice
        wait_for("COM1 to open", lambda: led_lit(s.shot()), 15)
        s.click("Button6")
        wait_for("the close mark on COM1", lambda: s.coder.bytes() == b"#", 15)
        wait_for("the LED to go dark", lambda: led_dark(s.shot()), 15)

        s.click("ComComboBox1")
        time.sleep(1.0)
        s.x.keys("End", "Return")  # the last port: the new one
        s.click("Button6")
        s.answer_box(TITLE, size_not=(MAIN["TForm1"][2], MAIN["TForm1"][3]))
        check(led_dark(s.shot()), "a port without a device opened")
        s.click("Button5")
        s.wait_exit()
        check(s.coder.bytes() == b"#", "COM1 heard %r" % s.coder.bytes())


def case_refusals(args):
    """A file the loader refuses, and a second click with the port closed: each a message,
    nothing sent, the panel as it was."""
    folder = tempfile.mkdtemp(prefix="ctcss-refused-")
    good = data_file(folder, "good.uhf", b"AB$")
    with Session(args) as s:
        s.load("Panel4", os.path.join(folder, "missing.uhf"))
        wait_for("the refusal", lambda: s.x.windows("Bet\u00f6lt\u00e9si hiba"), 30)
        texts = s.texts("Bet\u00f6lt\u00e9si hiba")
        check("Az adatfájl nem nyitható meg: „%s”" % windows_path(os.path.join(folder, "missing.uhf"))
              in texts, "the refusal does not name the file in Hungarian:\n" + texts)
        s.answer_box("Bet\u00f6lt\u00e9si hiba")
        check(s.shot().px(*panel_inside("Panel4")) == GREY, "a refused file changed the panel")

        s.load_ready("Panel4", good)
        s.click("Panel4")
        s.answer_box("ComPort hiba")
        check(s.shot().px(*panel_inside("Panel4")) == READY, "the panel left its ready state")
        s.click("Button5")
        s.wait_exit()
        check(s.coder.bytes() == b"", "refusals sent %r" % s.coder.bytes())


def case_missing_port(args):
    """COM1 is listed but its device has gone: opening it shows the standard error display
    (stop icon, the program's title) with a Hungarian message, and the port stays closed."""
    with Session(args) as s:
        s.unplug()
        s.click("Button6")
        wait_for("the error box", lambda: len(s.x.windows(TITLE)) >= 2, 30)
        time.sleep(0.5)
        texts = s.texts(TITLE)
        check("Static: A COM1 " in texts and "Válassza ki a listából a kódoló portját" in texts,
              "the box does not say in Hungarian what became of COM1:\n" + texts)
        def red(image):
            return sum(1 for p in image.box((0, 0, image.width, image.height))
                       if p[0] >= 180 and p[1] <= 80 and p[2] <= 80)
        # A box that never shows the icon fails the wait for it.
        s.answer_box(TITLE, size_not=(MAIN["TForm1"][2], MAIN["TForm1"][3]),
                     painted=lambda image: red(image) >= 20, what="a stop icon")
        check(led_dark(s.shot()), "the LED lit for a port that did not open")
        s.click("Button5")
        s.wait_exit()


def missing_port_box(s):
    """Registers COM9, which no device stands behind, chooses it and clicks "Megnyitás";
    returns the window id of the error box that follows and the texts on screen."""
    s.wine.call("run", "--prefix", s.args.prefix, "--timeout", "60", "reg", "add",
                r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM", "/v", "CtcssMissing", "/d", "COM9", "/f")
    s.click("ComComboBox1")  # opens the list, which reads the ports again
    time.sleep(1.0)
    s.x.keys("End", "Return")  # the last port: COM9
    s.click("Button6")
    wid = wait_for("the error box", lambda: next(
        (w for w, width, height in s.x.windows(TITLE)
         if (width, height) != (MAIN["TForm1"][2], MAIN["TForm1"][3])), None), 30)
    time.sleep(1.0)
    return wid, s.texts(TITLE)


def case_missing_port_hu(args):
    """A port that is not there, opened in a Hungarian locale: the box says so in Hungarian,
    what to do about it, and the system's reason as Wine gives it in Hungarian."""
    hungarian_locale(args)
    with Session(args) as s:
        wid, texts = missing_port_box(s)
        check("Static: A COM9 port nem nyitható meg: nincs ilyen eszköz a számítógépen.\n"
              "Ellenőrizze, hogy a kódoló átalakítója be van-e dugva" in texts,
              "the box does not say in Hungarian that COM9 is missing:\n" + texts)
        # Wine's own text for ERROR_FILE_NOT_FOUND in Hungarian, as FormatMessageW gives it.
        check("\nFájl nem található.\n" in texts,
              "the system's reason is not Wine's Hungarian text:\n" + texts)
        s.x.focus(wid)
        s.x.keys("Return")
        check(led_dark(s.shot()), "the LED lit for a port that did not open")
        s.click("Button5")
        s.wait_exit()


def case_info(args):
    """"i" shows the info window with its bevel, labels and address; OK hides it; shown again
    it keeps its place; closing the main window ends the program while it is shown."""
    with Session(args, COLOURS) as s:
        s.click("Button7")
        info = s.x.window(INFO_TITLE, (INFO["TForm2"][2], INFO["TForm2"][3]), 30)
        time.sleep(0.5)
        image = s.x.shot(info)
        x, y, w, h = INFO["Bevel1"]
        check(image.px(x, y + h // 2) == COLOURS["ButtonShadow"], "bevel: left edge")
        check(image.px(x + w // 2, y) == COLOURS["ButtonShadow"], "bevel: top edge")
        check(image.px(x + w - 1, y + h // 2) == COLOURS["ButtonHilight"], "bevel: right edge")
        check(image.px(x + w // 2, y + h - 1) == COLOURS["ButtonHilight"], "bevel: bottom edge")
        for label in ("Label1", "Label2", "Label3", "Label8", "Label9"):
            check(maroon_count(image, INFO[label]) >= 20, "%s shows no maroon text" % label)
        lx, ly, lw, lh = INFO["Label4"]
        face = sum(1 for p in image.box((lx, ly, lw, lh)) if p == COLOURS["ButtonFace"])
        navy = sum(1 for p in image.box((lx, ly, lw, lh)) if p[2] >= 90 and p[0] <= 60)
        check(face >= lw * lh // 2, "the address is not on the window colour")
        check(navy >= 20, "the address shows no navy text")
        error = background_error(image, "info-background.bmp", (369, 481), (0, 0, 15, 30))
        check(error < 12, "the info picture is not stretched over the window (%.1f)" % error)
        before = s.x.tool("getwindowgeometry", info)

        s.x.click(info, centre(INFO["Button1"]))
        wait_for("the info window to hide", lambda: not s.x.windows(INFO_TITLE), 15)
        s.click("Button7")
        again = s.x.window(INFO_TITLE, None, 15)
        check(s.x.tool("getwindowgeometry", again) == before, "the info window moved")
        s.x.focus(again)
        s.x.keys("Return")  # OK has the focus
        wait_for("Enter to hide the info window", lambda: not s.x.windows(INFO_TITLE), 15)

        # Closing the main window ends the program, also while the info window is shown.
        s.click("Button7")
        s.x.window(INFO_TITLE, None, 15)
        s.x.click(s.main, (20, 150))  # on the picture, left of where the info window lies
        time.sleep(0.5)
        s.x.keys("alt+F4")
        s.wait_exit()


def scaled(value, dpi):
    # MulDiv: rounded half away from zero.
    return (value * dpi + 48) // 96


def case_dpi(args):
    """On a 144-dpi screen the designed geometry and fonts grow by half: the window, the
    panels with their bevels, the LED and the info window; clicks land where the controls
    are drawn."""
    dpi = 144
    args.prefix += "-dpi"
    subprocess.run([WINETEST, "init", "--prefix", args.prefix], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=400)
    subprocess.run([WINETEST, "run", "--prefix", args.prefix, "--timeout", "60", "reg", "add",
                    r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=120)
    size = (scaled(MAIN["TForm1"][2], dpi), scaled(MAIN["TForm1"][3], dpi))

    def at(box):
        return tuple(scaled(v, dpi) for v in box)

    with Session(args, main_size=size) as s:
        image = s.shot()
        for panel in ("Panel1", "Panel2", "Panel3", "Panel4"):
            x, y, w, h = at(MAIN[panel])
            ring = 2 * scaled(2, dpi)
            check(image.px(x + ring, y + ring) == GREY, "%s is not filled at %d dpi" % (panel, dpi))
            light = image.px(x, y + h // 2)
            dark = image.px(x + w - 1, y + h // 2)
            for i in range(ring):
                check(image.px(x + i, y + h // 2) == light and
                      image.px(x + w - 1 - i, y + h // 2) == dark,
                      "%s: the bevel is not %d pixels wide at %d dpi" % (panel, ring, dpi))
            check(image.px(x + ring - 1, y + h // 2) != GREY and light != dark,
                  "%s: no bevel at %d dpi" % (panel, dpi))
        white = [p for p in image.box(at(MAIN["Panel3"])) if min(p) >= 235]
        check(len(white) >= 150, "the caption did not grow with the screen")
        lx, ly = centre(at(MAIN["ComLed1"]))
        r, g, b = image.px(lx, ly)
        check(g < 110 and g > r and g > b, "no dark LED where it belongs at %d dpi" % dpi)

        s.x.click(s.main, centre(at(MAIN["Button7"])))
        info = s.x.window(INFO_TITLE,
                          (scaled(INFO["TForm2"][2], dpi), scaled(INFO["TForm2"][3], dpi)), 30)
        s.x.click(info, centre(at(INFO["Button1"])))
        wait_for("OK to hide the info window", lambda: not s.x.windows(INFO_TITLE), 15)
        s.x.click(s.main, centre(at(MAIN["Button5"])))
        s.wait_exit()


def hungarian_locale(args):
    """Makes Wine speak Hungarian: a hu_HU.UTF-8 locale compiled into the build folder
    (localedef), which the C library finds through LOCPATH; nothing on the system changes."""
    folder = os.path.join(os.path.dirname(args.prefix), "locale")
    locale = os.path.join(folder, "hu_HU.UTF-8")
    if not os.path.isdir(locale):
        # Cases in other prefixes may be making it at the same time: each compiles its own
        # and moves it into place whole, so that none finds a half-written one.
        os.makedirs(folder, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix="hu_HU-", dir=folder)
        made = os.path.join(scratch, "hu_HU.UTF-8")
        result = subprocess.run(["localedef", "-i", "hu_HU", "-f", "UTF-8", made],
                                capture_output=True, timeout=120)
        check(os.path.isdir(made),
              "localedef made no hu_HU.UTF-8: %s" % result.stderr.decode(errors="replace"))
        try:
            os.rename(made, locale)
        except OSError:
            check(os.path.isdir(locale), "the locale could not be moved into %s" % folder)
        shutil.rmtree(scratch, ignore_errors=True)
    os.environ["LOCPATH"] = folder
    os.environ["LC_ALL"] = "hu_HU.UTF-8"


def case_installer(args):
    """The installer on a Hungarian system: its pages speak Hungarian, the footer names this
    program and its version (not the installer generator's), the finish page's check box
    says in Hungarian what it does, and the program it starts comes up."""
    check(args.installer, "--installer SETUP.exe is needed for this case")
    hungarian_locale(args)
    prefix = args.prefix + "-installer"
    subprocess.run([WINETEST, "clean", "--prefix", prefix], check=True, timeout=120,
                   stdout=subprocess.DEVNULL)
    display = Display()
    wine = Wine(prefix, display)
    x = X(display)
    version = os.path.basename(args.installer).split("-")[2]
    footer = "CTCSS - DTMF coder %s" % version
    setup = None
    try:
        wine.call("init", "--prefix", prefix, timeout=300)
        logdir = tempfile.mkdtemp(prefix="ctcss-installer-")
        setup = wine.start(args.installer, logdir)
        # "CTCSS - DTMF coder 1.0.0 Telepítő " (NSIS ends it with a space); a pattern for
        # xdotool, a part for window_texts.exe.
        page = x.window("CTCSS - DTMF coder %s Telepítő.*" % version, None, 90)
        title = "Telepítő"
        time.sleep(1.0)
        texts = read_texts(args, wine, title)
        check("Telepítési hely kiválasztása" in texts, "the folder page is not in Hungarian:\n" + texts)
        check(footer in texts, "the footer does not name the program:\n" + texts)
        check("Nullsoft" not in texts, "the footer names the installer generator:\n" + texts)
        x.focus(page)
        x.keys("Return")  # Telepítés: installs
        wait_for("the finish page", lambda: "Befejezés" in read_texts(args, wine, title), 120)
        texts = read_texts(args, wine, title)
        check("Button: A CTCSS - DTMF coder program indítása" in texts,
              "the finish page's check box does not say what it does:\n" + texts)
        check(footer in texts and "Nullsoft" not in texts, "finish page's footer:\n" + texts)
        x.focus(page)
        x.keys("Return")  # Befejezés, with the box ticked: the program starts
        main = x.window(TITLE, (MAIN["TForm1"][2], MAIN["TForm1"][3]), 60)
        x.click(main, centre(MAIN["Button5"]))
        wait_for("the program to end", lambda: not x.windows(TITLE), 30)
    finally:
        if setup is not None and setup.poll() is None:
            setup.kill()
        wine.stop()
        display.stop()


# The demo window's title is " Szimulált kódoló"; it is looked for by its ASCII start, which
# passes unchanged through xdotool's pattern and window_texts.exe's command line.
DEMO_TITLE = " Szimul"
SAMPLES = os.path.join(ROOT, "res", "samples")
# The samples the installer puts beside the program, by panel: file, category, data bytes.
DEMO_SAMPLES = [("Panel3", "sample-repeaters.vhf", "VHF"), ("Panel4", "sample-repeaters.uhf", "UHF"),
                ("Panel2", "sample-repeaters.rhx", "RH"), ("Panel1", "sample-repeaters.dvs", "DV")]


def sample_data_bytes(name):
    """The bytes of a sample the coder counts: up to the "$", without CR and LF."""
    with open(os.path.join(SAMPLES, name), "rb") as f:
        text = f.read()
    return len(text[:text.index(b"$")].replace(b"\r", b"").replace(b"\n", b""))


def demo_lines(s):
    """The lines the demo window lists, as window_texts.exe reads them."""
    text = s.texts(DEMO_TITLE)
    return [line[len("  item: "):] for line in text.splitlines() if line.startswith("  item: ")]


def demo_session(args):
    # No pseudo-terminal and no COM port: the demo needs neither.
    return Session(args, coder=False, exe_args=["--demo"])


def demo_upload_all(s):
    """In a --demo session: checks the demo's port in the list, opens it, uploads every
    sample from the folder the dialog starts in, closes the port, and checks what the demo
    window lists."""
    s.x.window(DEMO_TITLE + ".*", None, 30)
    texts = s.texts(TITLE)
    items = [l for l in texts.splitlines() if l.startswith("  item: ")]
    check(items[:1] == ["  item: DEMO"], "the port list starts with %r" % items[:1])

    # No other port is touched: the line that opens is the demo's (COM1 leads nowhere).
    s.click("Button6")
    wait_for("the LED to light", lambda: led_lit(s.shot()), 15)
    expected = ["port: DEMO", "vonal: 19200 8N1, forgalomvezérlés nélkül"]
    for panel, name, category in DEMO_SAMPLES:
        # The bare name: only the folder the dialog starts in holds it.
        s.load_ready(panel, name)
        s.click(panel)
        wait_for("the %s upload to end" % name,
                 lambda: s.shot().px(*panel_inside(panel)) == GREY, 60)
        expected.append("feltöltés: %s, %d adatbájt, „$” jellel lezárva"
                        % (category, sample_data_bytes(name)))
    s.click("Button6")
    wait_for("the LED to go dark", lambda: led_dark(s.shot()), 15)
    expected += ["záró jel: #", "a port bezárult"]
    wait_for("the demo window to list the session", lambda: demo_lines(s) == expected, 15)


def case_demo(args):
    """--demo: the demo's port listed first and chosen, the open dialog in the program's
    folder, every sample uploaded to the coder inside the program, and its window listing
    each upload, the close mark and the close."""
    with demo_session(args) as s:
        demo_upload_all(s)
        s.click("Button5")
        s.wait_exit()


def demo_screenshot(args, folder):
    """Both windows of --demo after every sample has been uploaded and the port closed, side
    by side on white, as one picture."""
    with demo_session(args) as s:
        demo_upload_all(s)
        time.sleep(1.0)
        shots = tempfile.mkdtemp(prefix="ctcss-demo-shot-")
        parts = []
        for name, wid in (("main", s.main), ("demo", s.x.window(DEMO_TITLE + ".*"))):
            parts.append(os.path.join(shots, name + ".png"))
            subprocess.run(["import", "-window", wid, parts[-1]], env=s.display.env(),
                           check=True, timeout=30)
        subprocess.run(["convert", parts[0], "-size", "8x1", "xc:white", parts[1],
                        "-background", "white", "-gravity", "North", "+append",
                        os.path.join(folder, "windows-demo.png")], check=True, timeout=30)
        shutil.rmtree(shots)
        s.click("Button5")
        s.wait_exit()


def screenshots(args, folder):
    """Both windows as they look at start, in the system's own colours, as PNG files. In a
    fresh prefix of their own, untouched by the cases' colour schemes."""
    args.prefix += "-screenshots"
    subprocess.run([WINETEST, "clean", "--prefix", args.prefix], check=True, timeout=120)
    with Session(args) as s:
        subprocess.run(["import", "-window", s.main,
                        os.path.join(folder, "windows-main-window.png")],
                       env=s.display.env(), check=True, timeout=30)
        s.click("Button7")
        info = s.x.window(INFO_TITLE, (INFO["TForm2"][2], INFO["TForm2"][3]), 30)
        time.sleep(1.0)
        subprocess.run(["import", "-window", info, os.path.join(folder, "windows-info-window.png")],
                       env=s.display.env(), check=True, timeout=30)
        s.x.click(info, centre(INFO["Button1"]))
        s.click("Button5")
        s.wait_exit()
    # Last: the Hungarian locale stays set for the rest of this process.
    hungarian_locale(args)
    with Session(args) as s:
        wid, _ = missing_port_box(s)
        subprocess.run(["import", "-window", wid,
                        os.path.join(folder, "windows-missing-port-hu.png")],
                       env=s.display.env(), check=True, timeout=30)
        s.x.focus(wid)
        s.x.keys("Return")
        s.click("Button5")
        s.wait_exit()


CASES = {
    "cycle": case_cycle,
    "quick-click": case_quick_click,
    "dropped-press": case_dropped_press,
    "answered-box": case_answered_box,
    "session-end": case_session_end,
    "keyboard": case_keyboard,
    "close-box": case_close_box,
    "held-keys": case_held_keys,
    "port-list": case_port_list,
    "refusals": case_refusals,
    "missing-port": case_missing_port,
    "missing-port-hu": case_missing_port_hu,
    "info": case_info,
    "dpi": case_dpi,
    "installer": case_installer,
    "demo": case_demo,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("case", choices=sorted(CASES) + ["screenshots", "demo-screenshot"])
    parser.add_argument("folder", nargs="?", help="where screenshots go")
    parser.add_argument("--texts", help="window_texts.exe, which reads the windows' texts")
    parser.add_argument("--end-session", help="end_session.exe, which sends a logoff's messages")
    parser.add_argument("--installer", help="the setup .exe, for the installer case")
    args = parser.parse_args()
    # ctest ends a test that runs too long with SIGTERM: leave through the sessions' clean-up,
    # so no Xvfb or Wine process is left behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("window_test.py: terminated"))
    args.exe = os.path.abspath(args.exe)
    if args.texts:
        args.texts = os.path.abspath(args.texts)
    if args.end_session:
        args.end_session = os.path.abspath(args.end_session)
    args.prefix = os.path.abspath(args.prefix)
    try:
        if args.case == "screenshots":
            screenshots(args, os.path.abspath(args.folder or "."))
        elif args.case == "demo-screenshot":
            args.prefix += "-screenshots"
            demo_screenshot(args, os.path.abspath(args.folder or "."))
        else:
            CASES[args.case](args)
    except Failure as e:
        print("FAILED %s: %s" % (args.case, e), file=sys.stderr)
        return 1
    except NotShown as e:
        print("SKIPPED %s: %s" % (args.case, e))
        return 77
    print("passed %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
