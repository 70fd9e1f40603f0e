#!/usr/bin/env python3
"""CPU time of the running program per passing in a live heat.

A RobiLap decoder on a pseudo-terminal (answers the status request and the clock reset, an
identification every 2 s) sends, once the race window's own heat has reset its clock, the passings
of CARS cars at about RATE passings a second in all. The program runs from a fresh copy of a built
program folder under Xvfb, either at the size its shipped settings open it ("open") or with its main
window at WxH. After WARMUP s of the heat (every car has joined) the program's utime + stime is read
from /proc/PID/stat, again SECONDS s later; the difference divided by the passings sent meanwhile is
the figure. After the run the laps table must hold one row for each passing sent.

Several program folders (--bin, repeated) are measured in turn, run by run, so that a shared
machine's load falls on each alike; the medians are printed per folder and size.

usage: passing_cpu.py [--bin DIR]... [--runs N] [--sizes open,1600x1000] [--seconds 60] [--warmup 10]
                      [--cars 50] [--rate 12] [--perf FILE]"""
import argparse
import os
import re
import select
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
from device_frames import robi_answer, robi_crc8, robi_host_frames, robi_ident, robi_passing  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """utime + stime of the process in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def set_keys(path, section, keys, only_active=False):
    """Sets keys in section of an ini file (CR LF lines), adding the section or keys missing. With
    only_active every other section gets Active=0."""
    lines = open(path, encoding="latin-1").read().replace("\r\n", "\n").split("\n") if os.path.exists(path) else []
    out, current, seen, found = [], None, set(), False

    def close_section():
        if current is not None and current.lower() == section.lower():
            at = len(out)
            while at > 0 and out[at - 1].strip() == "":
                at -= 1
            out[at:at] = [f"{k}={v}" for k, v in keys.items() if k not in seen]

    for line in lines:
        m = re.match(r"\[(.*)\]", line.strip())
        if m:
            close_section()
            current, seen = m.group(1), set()
            found = found or current.lower() == section.lower()
        elif "=" in line and current is not None:
            k = line.split("=", 1)[0]
            if current.lower() == section.lower() and k in keys:
                line = f"{k}={keys[k]}"
                seen.add(k)
            elif only_active and k == "Active":
                line = "Active=0"
        out.append(line)
    close_section()
    if not found:
        out += ["", f"[{section}]"] + [f"{k}={v}" for k, v in keys.items()]
    open(path, "w", encoding="latin-1", newline="").write("\r\n".join(out))


class Device:
    """The RobiLap on a pseudo-terminal; its clock is the monotonic clock since the last reset."""

    def __init__(self, link, cars, rate):
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.slave = slave
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.ttyname(slave), link)
        self.link = link
        self.cars, self.rate = cars, rate
        self.zero = None
        self.next_ident = 0.0
        self.due = {}
        self.laps = {}
        self.pending = b""
        self.sent = 0
        self.per_car = {}

    def close(self):
        if os.path.islink(self.link):
            os.remove(self.link)
        os.close(self.master)
        os.close(self.slave)

    def poll(self, timeout):
        now = time.monotonic()
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            self.pending += os.read(self.master, 256)
        frames, self.pending = robi_host_frames(self.pending)
        for frame in frames:
            if robi_crc8(frame) != frame[1]:
                continue
            if frame[2] == 0x01:
                os.write(self.master, robi_answer(0x81))
            elif frame[2] == 0x02:
                os.write(self.master, robi_answer(0x82))
                self.start_heat(time.monotonic())
        if now >= self.next_ident:
            os.write(self.master, robi_ident(4711))
            self.next_ident = now + 2.0
        if self.zero is not None:
            out = b""
            for tx, due in self.due.items():
                if due <= now:
                    out += robi_passing(tx, int((now - self.zero) * 1000))
                    self.due[tx] = due + self.laps[tx]
                    self.sent += 1
                    self.per_car[tx] = self.per_car.get(tx, 0) + 1
            if out:
                os.write(self.master, out)

    def start_heat(self, now):
        # Lap times spread +-10 % around the mean that gives the rate; first passings 0.15 s apart from 2 s on.
        self.zero = now
        mean = self.cars / self.rate
        for i in range(self.cars):
            tx = 1001 + i
            self.laps[tx] = mean * (0.9 + 0.2 * i / max(1, self.cars - 1))
            self.due[tx] = now + 2.0 + 0.15 * i


def program_pid(parent):
    """The program xvfb-run started, and its display."""
    for _ in range(300):
        r = subprocess.run(["pgrep", "-P", str(parent), "-x", "quendra"], capture_output=True, text=True)
        if r.stdout.strip():
            pid = int(r.stdout.split()[0])
            env = dict(e.decode().split("=", 1) for e in open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
                       if b"=" in e)
            return pid, {k: env[k] for k in ("DISPLAY", "XAUTHORITY") if k in env}
        time.sleep(0.1)
    raise SystemExit("the program did not start")


def window_size(display):
    r = subprocess.run(["xwininfo", "-name", "Quendra"], capture_output=True, text=True,
                       env=dict(os.environ, **display))
    w = re.search(r"Width: (\d+)", r.stdout)
    h = re.search(r"Height: (\d+)", r.stdout)
    return f"{w.group(1)}x{h.group(1)}" if w and h else "?"


def run_once(a, bin_dir, size, work):
    prog = os.path.join(work, "prog")
    shutil.rmtree(prog, ignore_errors=True)
    shutil.copytree(bin_dir, prog, symlinks=True)
    for f in ("Quendra.lock",):
        if os.path.exists(os.path.join(prog, f)):
            os.remove(os.path.join(prog, f))
    link = os.path.join(work, "robilap")
    set_keys(os.path.join(prog, "Config/Decoder/Decoder.ini"), "RobiLap",
             {"Active": "1", "DecoderType": "2", "InterfaceType": "0", "COM-Interface": "1", "TCP/IP-Interface": "0",
              "ComPort": link, "BaudRate": "38400", "LogCommunication": "0"}, only_active=True)
    if size != "open":
        w, h = size.split("x")
        set_keys(os.path.join(prog, "Config/config.ini"), "Windos",
                 {"State": "0", "xPos": "0", "yPos": "0", "Width": w, "Height": h})
    device = Device(link, a.cars, a.rate)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("DISPLAY", None)
    xvfb = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", os.path.join(prog, "quendra")],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    pid = None
    try:
        pid, display = program_pid(xvfb.pid)
        deadline = time.monotonic() + 120
        while device.zero is None:
            if time.monotonic() > deadline:
                raise SystemExit("no heat started within 120 s")
            device.poll(0.01)
        until = device.zero + a.warmup
        while time.monotonic() < until:
            device.poll(0.01)
        perf = None
        if a.perf:
            perf = subprocess.Popen(["perf", "record", "-q", "--call-graph", a.perf_graph, "-F", "999", "-p", str(pid), "-o", a.perf],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cpu0, sent0, t0 = cpu_seconds(pid), device.sent, time.monotonic()
        until = t0 + a.seconds
        while time.monotonic() < until:
            device.poll(0.01)
        cpu1, sent1, t1 = cpu_seconds(pid), device.sent, time.monotonic()
        if perf:
            perf.send_signal(signal.SIGINT)
            while perf.poll() is None:
                device.poll(0.01)
        shown = window_size(display)
        # Let the program take what is still on the line before it ends.
        settle = time.monotonic() + 1.0
        while time.monotonic() < settle:
            device.poll(0.01)
        sent_total = device.sent
        device.zero = None
        settle = time.monotonic() + 1.0
        while time.monotonic() < settle:
            device.poll(0.01)
    finally:
        if pid:
            os.kill(pid, signal.SIGTERM)
        try:
            xvfb.wait(timeout=60)
        except subprocess.TimeoutExpired:
            if pid:
                os.kill(pid, signal.SIGKILL)
            xvfb.wait()
        device.close()
    db = sqlite3.connect(f"file:{prog}/Database/KVX_DB.db?mode=ro", uri=True)
    stored = dict(db.execute("select tx_nr, count(*) from laps group by tx_nr").fetchall())
    rows = sum(stored.values())
    if rows != device.sent:
        print("  passings sent and rows stored per car that differ:",
              {tx: (n, stored.get(str(tx), stored.get(tx, 0))) for tx, n in device.per_car.items()
               if n != stored.get(str(tx), stored.get(tx, 0))})
    db.close()
    passings = sent1 - sent0
    ms = (cpu1 - cpu0) * 1000 / passings
    return {"ms": ms, "passings": passings, "rate": passings / (t1 - t0), "cpu": cpu1 - cpu0, "shown": shown,
            "rows": rows, "sent": sent_total}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", action="append", help="a built program folder (repeat to compare)")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--sizes", default="open,1600x1000")
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--warmup", type=float, default=15)
    p.add_argument("--cars", type=int, default=50)
    p.add_argument("--rate", type=float, default=12)
    p.add_argument("--perf", help="record a perf profile of the measured time into this file")
    p.add_argument("--perf-graph", default="fp", help="perf's call-graph mode (fp, dwarf, lbr)")
    a = p.parse_args()
    bins = a.bin or [os.path.join(HERE, "..", "build", "release", "bin")]
    sizes = a.sizes.split(",")
    results = {(b, s): [] for b in bins for s in sizes}
    work = tempfile.mkdtemp(prefix="passing_cpu_")
    try:
        for run in range(1, a.runs + 1):
            for s in sizes:
                for b in bins:
                    r = run_once(a, b, s, work)
                    results[(b, s)].append(r["ms"])
                    lost = "" if r["rows"] == r["sent"] else f"  !! {r['sent']} sent, {r['rows']} laps rows"
                    print(f"run {run} {s:>9} {b}: {r['ms']:.3f} ms/passing ({r['cpu']:.2f} s CPU, "
                          f"{r['passings']} passings, {r['rate']:.1f}/s, window {r['shown']}){lost}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("medians (ms CPU per passing):")
    for (b, s), ms in results.items():
        print(f"  {s:>9} {b}: {statistics.median(ms):.3f}  (runs {', '.join(f'{m:.3f}' for m in ms)})")


if __name__ == "__main__":
    main()
