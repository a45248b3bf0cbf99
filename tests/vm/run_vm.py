#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the programs against the kernel's own serial drivers in a virtual machine.

Boots Debian's kernel under QEMU (TCG: no KVM needed) with a busybox initramfs. The guest
mounts this machine's root read-only over 9p, with devtmpfs, devpts, proc, sysfs and tmpfs
over it, and runs tests/vm/guest.py there: the build's own programs, with this machine's
libraries, against cdc-acm, the 8250 and the USB serial chips' drivers.

The 8250's far end is here: QEMU's 16550 on the guest's ttyS1 hands its bytes to a socket
that this script reads at the line's pace (19200 baud, 1920 bytes a second), and stalls on
the guest's word. The guest's ttyS2 carries those words and the answers; its ttyS0 is the
guest's console (kept in OUT/console.log), never a test's port.

Whatever happens (a time-out, a failed case, this script killed), the machine is ended:
QEMU dies with this script (PR_SET_PDEATHSIG) and is killed on every way out.

Exit status: 0 every case passed, 1 a case failed, 2 the machine could not be run,
3 the machine did not finish in time.
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import sys
import threading
import time

LINE_RATE = 1920.0  # bytes a second at 19200 baud, 10 bits a byte
# Every case: the probe of each driver and the cases of both programs.
DEFAULT_CASES = r"probe|whole|stall|retry|removed|two|sigterm|window"


def newc_entry(name, mode, data=b"", target=None):
    """One entry of a cpio archive in the 'newc' format the kernel unpacks."""
    if target is not None:
        data = target.encode()
    name_bytes = name.encode() + b"\0"
    header = "070701" + "".join(
        "%08X" % v
        for v in (0, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name_bytes), 0))
    out = header.encode() + name_bytes
    out += b"\0" * (-len(out) % 4)
    out += data
    out += b"\0" * (-len(out) % 4)
    return out


def module_chain(moddir, names):
    """The modules `names` need, in the order modules.dep gives (dependencies first)."""
    deps = {}
    with open(os.path.join(moddir, "modules.dep")) as f:
        for line in f:
            key, _, rest = line.partition(":")
            deps[key.strip()] = rest.split()
    by_name = {re.sub(r"\.ko(\..*)?$", "", os.path.basename(k)).replace("-", "_"): k
               for k in deps}
    order = []

    def add(path):
        if path in order:
            return
        for dep in reversed(deps.get(path, [])):
            add(dep)
        order.append(path)

    for name in names:
        add(by_name[name])
    return order


GUEST_INIT = r"""#!/bin/busybox sh
/bin/busybox mkdir -p /bin /proc /sys /dev /host
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in /modules/*.ko; do insmod "$m" || echo "vm-init: insmod $m failed"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host || {
  echo "vm-init: cannot mount the host's root"; poweroff -f; }
mount -t devtmpfs devtmpfs /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts -o ptmxmode=0666 devpts /host/dev/pts
mount -t tmpfs tmpfs /host/dev/shm
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t tmpfs tmpfs /host/tmp
mount -t tmpfs tmpfs /host/run
mkdir -p /host/run/lock /host/tmp/vm-out
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 vmout /host/tmp/vm-out || {
  echo "vm-init: cannot mount the results folder"; poweroff -f; }
echo "vm-init: up after $(cut -d' ' -f1 /proc/uptime) s"
chroot /host /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp LANG=C.UTF-8 \
  sh /tmp/vm-out/guest.sh
echo "vm-init: guest finished with $?"
sync
poweroff -f
"""


def make_initramfs(path, moddir):
    entries = [newc_entry(d, stat.S_IFDIR | 0o755)
               for d in ("bin", "proc", "sys", "dev", "host", "modules")]
    with open("/bin/busybox", "rb") as f:
        entries.append(newc_entry("bin/busybox", stat.S_IFREG | 0o755, f.read()))
    entries.append(newc_entry("init", stat.S_IFREG | 0o755, GUEST_INIT.encode()))
    chain = module_chain(moddir, ["virtio_pci", "9pnet_virtio", "9p"])
    for i, mod in enumerate(chain):
        with open(os.path.join(moddir, mod), "rb") as f:
            data = f.read()
        entries.append(newc_entry("modules/%02d-%s" % (i, os.path.basename(mod)),
                                  stat.S_IFREG | 0o644, data))
    entries.append(newc_entry("TRAILER!!!", 0))
    with open(path, "wb") as f:
        f.write(b"".join(entries))


def find_kernel():
    """The newest /boot/vmlinuz-VERSION whose modules are installed."""
    found = []
    for name in os.listdir("/boot"):
        if name.startswith("vmlinuz-"):
            version = name[len("vmlinuz-"):]
            if os.path.exists("/lib/modules/%s/modules.dep" % version):
                found.append(version)
    if not found:
        return None
    found.sort(key=lambda v: [int(x) if x.isdigit() else x for x in re.split(r"[.-]", v)])
    return found[-1]


class PacedFarEnd:
    """The 16550's far end: reads the guest's ttyS1 at the line's pace, stalls when told.

    Its socket's send buffer on QEMU's side is kept small, so that QEMU's UART is held back
    by the line's pace and not by a socket buffer (the 16550 of QEMU 7.2 does not pace its
    transmitter by itself)."""

    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()
        self.reset(-1, 0.0)
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def reset(self, stall_after, stall_seconds):
        with getattr(self, "lock"):
            self.data = bytearray()
            self.last = None
            self.first = None
            self.stall_after = stall_after
            self.stall_seconds = stall_seconds
            self.stall_until = None
            self.held = False

    def run(self):
        self.sock.setblocking(False)
        credit = 0.0
        tick = time.monotonic()
        while not self.stop:
            time.sleep(0.002)
            now = time.monotonic()
            with self.lock:
                if self.held or (self.stall_until is not None and now < self.stall_until):
                    tick = now
                    credit = 0.0
                    continue
                credit = min(credit + (now - tick) * LINE_RATE, 64.0)
                tick = now
                want = int(credit)
                if self.stall_after >= 0 and self.stall_until is None:
                    want = min(want, self.stall_after - len(self.data))
                    if want <= 0:
                        self.stall_until = now + self.stall_seconds
                        continue
                if want <= 0:
                    continue
            try:
                chunk = self.sock.recv(want)
            except BlockingIOError:
                credit = 0.0
                continue
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                if self.first is None:
                    self.first = now
                self.data += chunk
                self.last = now
                credit -= len(chunk)

    def report(self):
        with self.lock:
            now = time.monotonic()
            ago = -1.0 if self.last is None else now - self.last
            return "count=%d ago_ms=%.3f hex=%s" % (len(self.data), ago * 1000.0,
                                                   bytes(self.data).hex())


def serve_control(ctl, farend, log):
    """The guest's words on its ttyS2: 'arm AFTER SECONDS', 'hold', 'release', 'report'."""
    buf = b""
    while True:
        try:
            chunk = ctl.recv(4096)
        except OSError:
            return
        if not chunk:
            return
        buf += chunk
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1)
            words = line.decode(errors="replace").strip().split()
            if not words:
                continue
            answer = "ok"
            if words[0] == "arm":
                farend.reset(int(words[1]), float(words[2]))
            elif words[0] == "hold":
                with farend.lock:
                    farend.held = True
            elif words[0] == "release":
                with farend.lock:
                    farend.held = False
                    farend.stall_after = -1
                    farend.stall_until = None
            elif words[0] == "peek":
                with farend.lock:
                    answer = "count=%d" % len(farend.data)
            elif words[0] == "report":
                answer = farend.report()
            else:
                answer = "error unknown word " + words[0]
            try:
                ctl.sendall(("@ " + answer + "\n").encode())
            except OSError:
                return


def die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    os.setsid()


def ahead_of_the_load():
    """The machine's clock is the host's, so a guest the host starves ends its processes late
    and its cases' timing says more about other processes than about the programs. Where the
    system allows it (root), this process and the QEMU it starts run ahead of ordinary ones.
    Returns the niceness in effect."""
    try:
        os.setpriority(os.PRIO_PROCESS, 0, -10)
    except OSError:
        pass
    return os.getpriority(os.PRIO_PROCESS, 0)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True, help="the build folder with the programs")
    ap.add_argument("--out", required=True, help="a folder for the results (emptied)")
    ap.add_argument("--timeout", type=float, default=900.0, help="seconds for the whole run")
    ap.add_argument("--cases", default=DEFAULT_CASES,
                    help="the cases whose names (DRIVER:CASE) match this regex")
    ap.add_argument("--smp", type=int, default=2)
    args = ap.parse_args()

    qemu = shutil.which("qemu-system-x86_64")
    version = find_kernel()
    if not qemu or not version or not os.path.exists("/bin/busybox"):
        print("kernel_drivers: needs qemu-system-x86, linux-image-amd64 and busybox-static "
              "(scripts/install-deps.sh test)", file=sys.stderr)
        return 2
    build = os.path.abspath(args.build)
    source = os.path.dirname(os.path.dirname(here))
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    moddir = "/lib/modules/" + version
    initrd = os.path.join(out, "initrd.cpio")
    make_initramfs(initrd, moddir)
    with open(os.path.join(out, "guest.sh"), "w") as f:
        f.write("cd %s || exit 1\nexec python3 %s --build %s --source %s --out /tmp/vm-out "
                "--cases '%s'\n" % (shq(source), shq(os.path.join(here, "guest.py")), shq(build),
                                   shq(source), args.cases.replace("'", "")))

    # The far end's socket and the control channel: socket pairs whose QEMU ends are passed
    # down, the data one with a send buffer as small as the system allows.
    data_ours, data_qemu = socket.socketpair()
    data_qemu.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1)
    ctl_ours, ctl_qemu = socket.socketpair()
    for s in (data_qemu, ctl_qemu):
        os.set_inheritable(s.fileno(), True)
    console = os.path.join(out, "console.log")
    cmd = [qemu, "-accel", "tcg", "-machine", "pc", "-cpu", "max", "-smp", str(args.smp),
           "-m", "1536", "-nodefaults", "-no-reboot", "-display", "none", "-monitor", "none",
           "-kernel", "/boot/vmlinuz-" + version, "-initrd", initrd,
           "-append", "console=ttyS0 panic=-1 quiet loglevel=4 8250.nr_uarts=4",
           "-chardev", "file,id=con,path=" + console, "-serial", "chardev:con",
           "-chardev", "socket,id=far,fd=%d" % data_qemu.fileno(), "-serial", "chardev:far",
           "-chardev", "socket,id=ctl,fd=%d" % ctl_qemu.fileno(), "-serial", "chardev:ctl",
           "-fsdev", "local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap",
           "-device", "virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot",
           "-fsdev", "local,id=vmout,path=%s,security_model=none,multidevs=remap" % out,
           "-device", "virtio-9p-pci,fsdev=vmout,mount_tag=vmout"]
    print("kernel_drivers: the machine runs at niceness %d" % ahead_of_the_load(), flush=True)
    started = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=open(os.path.join(
        out, "qemu.log"), "wb"), stderr=subprocess.STDOUT, pass_fds=(data_qemu.fileno(),
        ctl_qemu.fileno()), preexec_fn=die_with_parent)
    data_qemu.close()
    ctl_qemu.close()

    def end_machine(*_):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda s, f: (end_machine(), sys.exit(128 + s)))
    rc = 0
    try:
        farend = PacedFarEnd(data_ours)
        threading.Thread(target=serve_control, args=(ctl_ours, farend, None),
                         daemon=True).start()
        shown = 0
        deadline = started + args.timeout
        while proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
            shown = show_console(console, shown)
        show_console(console, shown)
        if proc.poll() is None:
            print("kernel_drivers: the machine did not finish within %.0f s; ended it"
                  % args.timeout, file=sys.stderr)
            rc = 3
    finally:
        end_machine()
    wall = time.monotonic() - started
    summary = os.path.join(out, "summary.txt")
    if rc == 0:
        if not os.path.exists(summary):
            print("kernel_drivers: the guest left no summary (see %s)" % console,
                  file=sys.stderr)
            rc = 2
        else:
            with open(summary) as f:
                text = f.read()
            print(text, end="")
            rc = 0 if re.search(r"^0 failed$", text, re.M) or \
                re.search(r"^\d+ passed, 0 failed", text, re.M) else 1
    print("kernel_drivers: the machine ran %.1f s" % wall)
    return rc


def shq(s):
    return "'" + s.replace("'", "'\\''") + "'"


def show_console(path, shown):
    try:
        with open(path, "rb") as f:
            f.seek(shown)
            chunk = f.read()
    except FileNotFoundError:
        return shown
    if chunk:
        sys.stdout.write(chunk.decode(errors="replace"))
        sys.stdout.flush()
    return shown + len(chunk)


if __name__ == "__main__":
    sys.exit(main())
