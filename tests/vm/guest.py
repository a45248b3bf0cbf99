#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The cases inside the test machine (started by run_vm.py): both programs against the
kernel's own drivers for cdc-acm, the 8250 and the USB serial chips.

Every line has a far end that reads at 19200 baud's pace and stalls when told: ttyGS0 of the
g_serial gadget for cdc-acm, the host for the 8250 (through the guest's ttyS2), and the
chips presented through FunctionFS by ctcss-vm-far-end. Prints what each driver reported and
how each case went, and writes the same to OUT/summary.txt.
"""

import argparse
import glob
import os
import re
import select
import signal
import subprocess
import sys
import termios
import time
import tty

LINE_RATE = 1920.0
WRITE_TIMEOUT = 1.1   # one write's time-out (README, docs/performance.md)
DRAIN_TIMEOUT = 2.0   # no change of the queue for this long ends a send
SAMPLES = ("vhf", "uhf", "rhx", "dvs")
STALL_AFTER = 300
STALL_SECONDS = 15.0
STARTUP = 1.5         # a program's start in this machine, before it opens the port


def line_time(n):
    return n * 10.0 / 19200.0


def send_bound(n):
    """How long a send may take: twice its line time plus the drain time-out."""
    return 2.0 * line_time(n) + DRAIN_TIMEOUT


def cut_bound(n):
    """The latest a run whose upload of n bytes stalls may exit, from its start: the upload
    given up at its bound (one write time-out after it), the '$' that tries to end the
    record likewise, and a close that may wait twice the drain time-out before it discards.
    """
    return send_bound(n) + WRITE_TIMEOUT + send_bound(1) + WRITE_TIMEOUT + 2 * DRAIN_TIMEOUT


def log(*a):
    print("vm:", *a, flush=True)


def sh(cmd, check=True):
    r = subprocess.run(cmd, shell=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True)
    if check and r.returncode != 0:
        raise RuntimeError("%s: %s" % (cmd, r.stdout.strip()))
    return r.stdout


def write_file(path, text):
    with open(path, "w") as f:
        f.write(text)


class ProcessFarEnd:
    """ctcss-vm-far-end, told through its standard input."""

    def __init__(self, args):
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)

    def wait_ready(self, timeout=10.0):
        return self._answer(timeout)

    def _answer(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            r, _, _ = select.select([self.proc.stdout], [], [], end - time.monotonic())
            if not r:
                break
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("far end ended")
            if line.startswith("@ "):
                return line[2:].strip()
        raise RuntimeError("far end did not answer")

    def ask(self, word):
        self.proc.stdin.write(word + "\n")
        self.proc.stdin.flush()
        return self._answer()

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=3)
        except Exception:
            self.proc.kill()


class HostFarEnd:
    """The 8250's far end on the host, told through the guest's ttyS2."""

    def __init__(self, device):
        self.fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[4] = attrs[5] = termios.B115200
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.buf = b""

    def ask(self, word):
        os.write(self.fd, (word + "\n").encode())
        end = time.monotonic() + 10
        while time.monotonic() < end:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                if line.startswith(b"@ "):
                    return line[2:].decode().strip()
            r, _, _ = select.select([self.fd], [], [], 1.0)
            if r:
                self.buf += os.read(self.fd, 65536)
        raise RuntimeError("the host's far end did not answer")

    def close(self):
        os.close(self.fd)


def parse_report(text):
    fields = dict(kv.split("=", 1) for kv in text.split() if "=" in kv)
    return {
        "count": int(fields.get("count", -1)),
        "ago_ms": float(fields.get("ago_ms", -1)),
        "wrong": int(fields.get("wrong", 0)),
        "purged": int(fields.get("purged", 0)),
        "data": bytes.fromhex(fields.get("hex", "")),
    }


class Line:
    """One driver's port, its far end and how to pull its cable."""

    def __init__(self, name, driver, far, udc=None, port=None):
        self.name = name        # cdc-acm, 8250, ch341, ftdi_sio
        self.driver = driver    # the tty's driver in sysfs
        self.far = far
        self.udc = udc          # the gadget's controller, for a USB line
        self.fixed = port       # a port that is always there (the 8250's)
        self.port = port
        # A stall shows on the host side only once the device's own buffer is full: the
        # g_serial gadget's tty takes about 4 KB, so cdc-acm's stall needs four uploads.
        self.stall_files = 4 if name == "cdc-acm" else 1

    def find_port(self, timeout=10.0):
        if self.fixed:
            return self.fixed
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for path in sorted(glob.glob("/sys/class/tty/*/device/driver")):
                node = path.split("/")[4]
                if os.path.basename(os.readlink(path)) == self.driver and \
                        os.path.exists("/dev/" + node):
                    self.port = "/dev/" + node
                    return self.port
            time.sleep(0.1)
        raise RuntimeError("no tty of %s appeared" % self.driver)

    def arm(self, after=-1, seconds=0.0):
        self.far.ask("arm %d %g" % (after, seconds))

    def report(self):
        """The far end's report, with when it was asked for and when it came (this
        machine's clock): its ago_ms was taken somewhere between the two."""
        t_ask = time.monotonic()
        rep = parse_report(self.far.ask("report"))
        rep["t_ask"], rep["t_rep"] = t_ask, time.monotonic()
        return rep

    def peek(self):
        return int(self.far.ask("peek").split("=")[1])

    def wait_quiet(self, quiet=0.8, timeout=40.0):
        """Releases the far end and waits until nothing more arrives; the final report."""
        self.far.ask("release")
        end = time.monotonic() + timeout
        last = -1
        since = time.monotonic()
        while time.monotonic() < end:
            n = self.peek()
            if n != last:
                last, since = n, time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
            time.sleep(0.1)
        return self.report()

    def usb_device(self):
        """The adapter as the host side sees it: the one device on the emulated bus whose
        controller pairs with the gadget's (dummy_udc.N with dummy_hcd.N)."""
        hcd = self.udc.replace("udc", "hcd")
        found = glob.glob("/sys/devices/platform/%s/usb*/[0-9]*-1" % hcd)
        if not found:
            raise RuntimeError("no USB device on %s" % hcd)
        return found[0]

    def pull(self):
        # The device is taken off the bus: its drivers see it go, as when it is unplugged.
        write_file(self.usb_device() + "/authorized", "0")

    def plug(self):
        write_file(self.usb_device() + "/authorized", "1")
        return self.find_port()


class Runner:
    def __init__(self, args):
        self.build = args.build
        self.source = args.source
        self.out = args.out
        self.upload = os.path.join(self.build, "programs", "ctcss-upload")
        self.samples = {c: os.path.join(self.source, "res", "samples",
                                        "sample-repeaters." + c) for c in SAMPLES}
        self.expected = {c: subprocess.run([self.upload, "--dry-run", p], check=True,
                                           stdout=subprocess.PIPE).stdout
                         for c, p in self.samples.items()}
        self.results = []   # (driver, case, passed, detail)
        self.table = {}     # driver -> {measure: text}
        self.only = re.compile(args.cases) if args.cases else None

    def want(self, line, case):
        return self.only is None or self.only.search(line.name + ":" + case)

    def record(self, line, case, passed, detail):
        self.results.append((line.name, case, passed, detail))
        log("%-8s %-22s %s  %s" % (line.name, case, "PASS" if passed else "FAIL", detail))

    def start(self, line, files, extra=(), port=None):
        cmd = [self.upload, "--port", port or line.port] + list(extra) + \
              [self.samples[c] for c in files]
        t0 = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return proc, t0

    @staticmethod
    def finish(proc, timeout=60.0):
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            return None, time.monotonic(), err + "\n(killed after %.0f s)" % timeout
        return proc.returncode, time.monotonic(), err

    @staticmethod
    def said_count(err):
        """The bytes the program said were known to have gone out: the lower figure of
        "between K and M", 0 for "at most M", or the one figure."""
        m = re.search(r"(between (\d+) and |at most )?(\d+) of (\d+) bytes went out", err)
        if not m:
            return None
        if m.group(2):
            return int(m.group(2))
        return 0 if m.group(1) else int(m.group(3))

    # --- what the driver reports --------------------------------------------------------

    def probe(self, line, gone=True):
        probe = os.path.join(self.build, "tests", "vm", "ctcss-vm-probe")
        row = {}
        line.arm()
        r = subprocess.run([probe, "write", line.port, "1000"], stdout=subprocess.PIPE,
                           text=True, timeout=30)
        t_exit = time.monotonic()
        rep = line.wait_quiet()
        t_rep = time.monotonic()
        f = dict(kv.split("=", 1) for kv in r.stdout.split() if "=" in kv)
        # When the far end read its last byte, against tcdrain's return (the probe exits
        # right after it).
        last_before_exit = rep["ago_ms"] - (t_rep - t_exit) * 1000.0
        row["write"] = f
        row["write_far_count"] = rep["count"]
        row["drain_vs_last_ms"] = -last_before_exit - float(f.get("close_ms", 0))
        line.arm(100, 5.0)  # longer than the probe's 0.5 s wait and its 3 s close
        r = subprocess.run([probe, "flush", line.port, "1000"], stdout=subprocess.PIPE,
                           text=True, timeout=60)
        row["flush"] = dict(kv.split("=", 1) for kv in r.stdout.split() if "=" in kv)
        rep = line.wait_quiet()
        row["flush_far_count"] = rep["count"]
        if gone and line.udc:
            line.arm()
            p = subprocess.Popen([probe, "gone", line.port, "1000"], stdout=subprocess.PIPE,
                                 text=True)
            p.stdout.readline()
            time.sleep(0.1)
            line.pull()
            out = p.communicate(timeout=60)[0]
            row["gone"] = dict(kv.split("=", 1) for kv in out.split() if "=" in kv)
            line.plug()
            line.wait_quiet()
        self.table[line.name] = row
        log("%s reported: %s" % (line.name, row))

    # --- the cases --------------------------------------------------------------------

    def whole(self, line, c):
        line.arm()
        expected = self.expected[c]
        proc, t0 = self.start(line, [c])
        rc, t_exit, err = self.finish(proc)
        rep = line.wait_quiet()
        lt = line_time(len(expected))
        # The far end took its ago_ms between our question and its answer, so the exit came
        # between these two times after its last byte; a slow answer widens the span, never
        # moves it.
        after_last_min = (rep["ago_ms"] / 1000.0) - (rep["t_rep"] - t_exit)
        after_last_max = (rep["ago_ms"] / 1000.0) - (rep["t_ask"] - t_exit)
        right = rc == 0 and rep["data"] == expected
        # Saying "done" before the coder's end had every byte is a fault on any machine; so is
        # a run longer than the program's own bound for a send. How soon after the last byte
        # it exits is a speed figure (target: within 0.05 of the line time): it is printed,
        # measured here, not asserted, because a guest the host starves ends its processes
        # late whatever the program does.
        in_bound = after_last_max >= 0.0 and (t_exit - t0) <= STARTUP + send_bound(
            len(expected))
        detail = ("exit %s, %d of %d bytes arrived%s, exit %.1f to %.1f ms after the "
                  "far end's last byte (%.3f of the line time %.1f ms; target 0.05: %s), "
                  "run %.1f ms" % (
                      rc, rep["count"], len(expected),
                      "" if rep["data"] == expected else " (NOT the bytes sent: %r...%r)" % (
                          rep["data"][:6], rep["data"][-6:]),
                      after_last_min * 1000, after_last_max * 1000, after_last_min / lt,
                      lt * 1000, "met" if after_last_min <= 0.05 * lt + TCG_SLACK else "over",
                      (t_exit - t0) * 1000) +
                  ("" if after_last_max >= 0.0 else "; EXITED BEFORE THE LAST BYTE ARRIVED") +
                  ("" if rc == 0 else "; " + err.strip().replace("\n", " | ")))
        self.record(line, "whole " + c, right and in_bound, detail)

    def stall(self, line):
        files = ["vhf"] * line.stall_files
        expected = b"".join(self.expected[c][:-1] for c in files) + b"#"
        line.arm(STALL_AFTER, STALL_SECONDS)
        proc, t0 = self.start(line, files)
        rc, t_exit, err = self.finish(proc, timeout=STALL_SECONDS + 30)
        at_exit = line.peek()
        rep = line.wait_quiet()
        said = self.said_count(err)
        got = rep["data"]
        right = rep["count"] - rep["wrong"]
        # The uploads before the cut one take their line time; the program's start in this
        # machine (Qt's libraries read over 9p) took up to 1 s: 1.5 s are allowed for it.
        bound = STARTUP + sum(line_time(len(self.expected[c]) - 1) for c in files[:-1]) + \
            cut_bound(len(self.expected[files[-1]]))
        ok_bytes = expected.startswith(got)
        ok = (rc == 5 and (t_exit - t0) <= bound and said is not None and said <= right and
              ok_bytes and rep["wrong"] == 0 and "may still be inside" in err)
        self.record(line, "stall", ok,
                    "exit %s after %.2f s (bound %.2f s), said %s bytes went out, the far end "
                    "had %d at the exit and %d in the end%s%s; record open said: %s" % (
                        rc, t_exit - t0, bound, said, at_exit, rep["count"],
                        "" if ok_bytes else " (NOT a prefix of the bytes sent)",
                        ", %d of them at other line settings" % rep["wrong"] if rep["wrong"]
                        else "", "may still be inside" in err) +
                    ("" if ok else "; " + err.strip().replace("\n", " | ")))
        return ok

    def retry(self, line):
        c = "vhf"
        line.arm()
        proc, t0 = self.start(line, [c], ["--end-record"])
        rc, t_exit, err = self.finish(proc)
        rep = line.wait_quiet()
        ok = rc == 0 and rep["data"] == b"$" + self.expected[c]
        self.record(line, "retry --end-record", ok,
                    "exit %s, far end got %d bytes: %s" % (
                        rc, rep["count"], "\"$\" + the whole upload + \"#\"" if ok else
                        repr(rep["data"][:8]) + "..." + repr(rep["data"][-8:])) +
                    ("" if ok else "; " + err.strip().replace("\n", " | ")))

    def removal(self, line):
        c = "vhf"
        line.arm()
        proc, t0 = self.start(line, [c])
        end = time.monotonic() + 10
        while line.peek() < 400 and time.monotonic() < end:
            time.sleep(0.02)
        t_pull = time.monotonic()
        line.pull()
        rc, t_exit, err = self.finish(proc, timeout=30)
        rep = line.wait_quiet()
        said = self.said_count(err)
        line.plug()
        # What the device held when it went (the gadget's tty, the chip's FIFO) is lost with
        # it: the figure is shown beside what arrived, the check is on the exit, the bytes
        # and the record known as open.
        ok = rc == 5 and said is not None and self.expected[c].startswith(rep["data"]) and \
            (t_exit - t_pull) <= 1.5 and "may still be inside" in err
        self.record(line, "removed mid-upload", ok,
                    "exit %s %.0f ms after the removal, said %s bytes were known to have gone "
                    "out, the far end had %d; record open said: %s" % (
                        rc, (t_exit - t_pull) * 1000, said, rep["count"],
                        "may still be inside" in err) +
                    ("" if ok else "; " + err.strip().replace("\n", " | ")))

    def two_programs(self, line):
        files = list(SAMPLES)
        expected = b"".join(self.expected[c][:-1] for c in files) + b"#"
        link = "/tmp/vm-link-" + os.path.basename(line.port)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(line.port, link)
        line.arm()
        first, t0 = self.start(line, files)
        end = time.monotonic() + 10
        while line.peek() < 50 and time.monotonic() < end:
            time.sleep(0.02)
        by_name, _ = self.start(line, ["dvs"])
        by_link, _ = self.start(line, ["dvs"], port=link)
        rc_name, _, err_name = self.finish(by_name)
        rc_link, _, err_link = self.finish(by_link)
        rc, _, err = self.finish(first)
        rep = line.wait_quiet()
        ok = rc == 0 and rep["data"] == expected and rc_name == 4 and rc_link == 4
        self.record(line, "two programs", ok,
                    "first exit %s with every byte %s; by name exit %s, through a link exit %s"
                    % (rc, rep["data"] == expected, rc_name, rc_link) +
                    ("" if ok else "; " + " | ".join(e.strip() for e in (err, err_name,
                                                                          err_link))))

    def sigterm(self, line):
        # Two files: the driver's buffer takes the whole first one at once, so the signal
        # comes while its bytes go out and the second must not follow, nor the close mark.
        record = self.expected["vhf"][:-1]  # the first record, ended by its "$"
        line.arm()
        proc, t0 = self.start(line, ["vhf", "uhf"])
        end = time.monotonic() + 10
        while line.peek() < 300 and time.monotonic() < end:
            time.sleep(0.02)
        t_sig = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        rc, t_exit, err = self.finish(proc, timeout=30)
        rep = line.wait_quiet()
        got = rep["data"]
        ended = got.endswith(b"$") and record.startswith(got[:-1]) and b"#" not in got
        bound = send_bound(1) + WRITE_TIMEOUT + 2 * DRAIN_TIMEOUT
        ok = rc == 143 and ended and (t_exit - t_sig) <= bound
        self.record(line, "SIGTERM mid-upload", ok,
                    "exit %s %.2f s after the signal (bound %.2f s), the far end got %d bytes, "
                    "%s" % (rc, t_exit - t_sig, bound, rep["count"],
                            "the record ended with its \"$\"" if ended else
                            "NOT the record cut and ended: ..." + repr(got[-8:])) +
                    ("" if ok else "; " + err.strip().replace("\n", " | ")))

    def window(self, line, stall):
        """The main window, offscreen: a whole VHF upload and the close mark; or a stall,
        the error box, the retry (which ends the cut record first) and the close mark."""
        record = self.expected["vhf"][:-1]
        driver = os.path.join(self.build, "tests", "vm", "ctcss-vm-window")
        if stall:
            line.arm(STALL_AFTER, 6.0)
        else:
            line.arm()
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        proc = subprocess.Popen([driver, line.port, self.samples["vhf"]], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                bufsize=1, env=env)
        window = ProcessFarEnd.__new__(ProcessFarEnd)
        window.proc = proc
        said = []
        try:
            first = window._answer(90)
            said.append(first)
            if stall:
                if first.startswith("upload failed"):
                    line.wait_quiet()
                    line.arm()
                    said.append(window.ask("retry"))
            said.append(window.ask("close"))
            proc.wait(timeout=30)
        except Exception as e:
            proc.kill()
            said.append("%s: %s" % (type(e).__name__, e))
        rep = line.wait_quiet()
        got = rep["data"]
        if stall:
            # What arrived before the retry was a prefix of the record; then its "$", the
            # whole record and the close mark.
            m = re.search(r"count=(\d+)", said[0]) if said else None
            shown = int(m.group(1)) if m else None
            ok = (len(said) == 3 and said[0].startswith("upload failed") and
                  said[1].startswith("upload ok") and said[2].startswith("closed") and
                  rep["wrong"] == 0)
            # The far end was armed again for the retry: it holds "$", the record, "#".
            ok = ok and got == b"$" + record + b"#"
            self.record(line, "window stall + retry", ok,
                        "the window said %s; after the retry the far end got %d bytes%s" % (
                            " / ".join(said), rep["count"],
                            ": \"$\" + the whole upload + \"#\"" if got == b"$" + record + b"#"
                            else " (NOT \"$\" + the upload + \"#\": %r...%r)" % (got[:6], got[-6:]))
                        + ("" if shown is None else "; the count showed %d" % shown))
        else:
            ok = (len(said) == 2 and said[0].startswith("upload ok") and
                  said[1].startswith("closed") and got == record + b"#")
            self.record(line, "window whole vhf", ok,
                        "the window said %s; the far end got %d bytes%s" % (
                            " / ".join(said), rep["count"],
                            ", the upload and \"#\"" if got == record + b"#" else
                            " (NOT the upload and \"#\")"))

    def run_line(self, line):
        line.find_port()
        log("%s on %s" % (line.name, line.port))
        if self.want(line, "probe"):
            self.probe(line)
        for c in SAMPLES:
            if self.want(line, "whole " + c):
                self.whole(line, c)
        if self.want(line, "stall"):
            self.stall(line)
        if self.want(line, "retry"):
            self.retry(line)
        if line.udc and self.want(line, "removed"):
            self.removal(line)
            line.wait_quiet()
        if self.want(line, "two"):
            self.two_programs(line)
        if self.want(line, "sigterm"):
            self.sigterm(line)
        if self.want(line, "window whole"):
            self.window(line, False)
        # On cdc-acm a single upload fits the gadget's buffer: its window cannot stall.
        if self.want(line, "window stall") and line.stall_files == 1:
            self.window(line, True)

    def summary(self):
        lines = ["", "What each driver reported (1000 bytes at 19200 baud, far end at the "
                 "line's pace; then onto a stalled far end):", ""]
        head = ("driver", "TIOCOUTQ max while writing", "TIOCOUTQ after writes",
                "TIOCOUTQ read 0 at", "tcdrain returned at",
                "far end's last byte after tcdrain returned",
                "TIOCOUTQ before/after tcflush", "bytes that arrived of 1000 after the flush",
                "close with bytes queued (closing_wait 3 s)", "closing_wait",
                "tcdrain when removed", "write after removal")
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + "---|" * len(head))
        for name, row in self.table.items():
            w, fl, g = row.get("write", {}), row.get("flush", {}), row.get("gone", {})
            cw = fl.get("closing_wait_cs", "?")
            cells = (name, w.get("outq_max", "?"), w.get("outq_after_writes", "?"),
                     "%s ms" % w.get("outq_zero_ms", "?"),
                     "%s ms (line %s ms)" % (w.get("tcdrain_done_ms", "?"),
                                             w.get("line_ms", "?")),
                     "%+.1f ms" % row.get("drain_vs_last_ms", float("nan")),
                     "%s / %s" % (fl.get("outq_before_flush", "?"),
                                  fl.get("outq_after_flush", "?")),
                     str(row.get("flush_far_count", "?")),
                     "%s ms" % fl.get("close_ms", "?"),
                     "%.2f s" % (int(cw) / 100.0) if cw.lstrip("-").isdigit() and
                     int(cw) not in (65535, 0) else cw,
                     ("rc %s (%s) after %s ms" % (g.get("tcdrain_rc"), g.get("tcdrain_errno"),
                                                  g.get("tcdrain_ms"))) if g else "n/a",
                     g.get("write_after", "n/a") if g else "n/a")
            lines.append("| " + " | ".join(str(c) for c in cells) + " |")
        lines += ["", "Cases:", ""]
        for name, case, passed, detail in self.results:
            lines.append("%-8s %-22s %s  %s" % (name, case, "PASS" if passed else "FAIL",
                                               detail))
        passed = sum(1 for r in self.results if r[2])
        failed = len(self.results) - passed
        lines += ["", "%d passed, %d failed" % (passed, failed)]
        text = "\n".join(lines) + "\n"
        write_file(os.path.join(self.out, "summary.txt"), text)
        print(text, flush=True)


# What this machine adds to a program's exit after its last byte: TCG runs the guest several
# times slower than the hardware, and the close and the exit of a process linked with Qt
# took 12 to 75 ms here after the far end's last byte (measured on every driver).
TCG_SLACK = 0.080


def setup_gadgets(build):
    """Loads the drivers and gadgets: g_serial on dummy_udc.0, a CH340 on .1, an FT232R on
    .2. Returns the far ends of the USB lines."""
    sh("modprobe dummy_hcd num=3")
    for m in ("libcomposite", "u_serial", "usb_f_acm", "usb_f_fs", "usb_f_serial"):
        sh("modprobe %s" % m, check=False)
    sh("modprobe g_serial")
    for m in ("cdc-acm", "ch341", "ftdi_sio"):
        sh("modprobe %s" % m)
    if not os.path.isdir("/sys/kernel/config/usb_gadget"):
        sh("mount -t configfs configfs /sys/kernel/config")
    far_end = os.path.join(build, "tests", "vm", "ctcss-vm-far-end")
    end = time.monotonic() + 10
    while not os.path.exists("/dev/ttyGS0") and time.monotonic() < end:
        time.sleep(0.1)
    acm_far = ProcessFarEnd([far_end, "tty", "/dev/ttyGS0"])
    acm_far.ask("peek")
    chips = {}
    for kind, udc, vid, pid, bcd, cls, maker, product in (
            ("ch340", "dummy_udc.1", 0x1a86, 0x7523, 0x0264, 0xff, "", "USB Serial"),
            ("ft232r", "dummy_udc.2", 0x0403, 0x6001, 0x0600, 0x00, "FTDI",
             "FT232R USB UART")):
        g = "/sys/kernel/config/usb_gadget/" + kind
        os.makedirs(g + "/strings/0x409", exist_ok=True)
        for k, v in (("idVendor", vid), ("idProduct", pid), ("bcdDevice", bcd),
                     ("bcdUSB", 0x0200), ("bDeviceClass", cls), ("bMaxPacketSize0", 64)):
            write_file(g + "/" + k, "0x%04x" % v)
        write_file(g + "/max_speed", "full-speed")
        write_file(g + "/strings/0x409/manufacturer", maker or "VM")
        write_file(g + "/strings/0x409/product", product)
        write_file(g + "/strings/0x409/serialnumber", "VM" + kind.upper())
        os.makedirs(g + "/configs/c.1", exist_ok=True)
        write_file(g + "/configs/c.1/MaxPower", "100")
        os.makedirs(g + "/functions/ffs." + kind, exist_ok=True)
        if not os.path.lexists(g + "/configs/c.1/ffs." + kind):
            os.symlink(g + "/functions/ffs." + kind, g + "/configs/c.1/ffs." + kind)
        mnt = "/dev/ffs-" + kind
        os.makedirs(mnt, exist_ok=True)
        sh("mount -t functionfs %s %s" % (kind, mnt))
        far = ProcessFarEnd([far_end, "chip", kind, mnt])
        far.wait_ready()
        write_file(g + "/UDC", udc)
        chips[kind] = far
    return acm_far, chips


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--cases", default="")
    args = ap.parse_args()
    started = time.monotonic()
    runner = Runner(args)
    acm_far, chips = setup_gadgets(args.build)
    lines = [Line("cdc-acm", "cdc_acm", acm_far, "dummy_udc.0"),
             Line("8250", "serial8250", HostFarEnd("/dev/ttyS2"), port="/dev/ttyS1"),
             Line("ch341", "ch341-uart", chips["ch340"], "dummy_udc.1"),
             Line("ftdi_sio", "ftdi_sio", chips["ft232r"], "dummy_udc.2")]
    for line in lines:
        try:
            if any(runner.want(line, c) for c in ("probe", "whole", "stall", "retry",
                                                   "removed", "two", "sigterm", "window")):
                runner.run_line(line)
        except Exception as e:  # a line that cannot be run fails, the others go on
            runner.record(line, "setup", False, "%s: %s" % (type(e).__name__, e))
    runner.summary()
    write_file(os.path.join(args.out, "dmesg.txt"), sh("dmesg", check=False))
    log("cases took %.1f s" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
