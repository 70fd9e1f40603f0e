#!/usr/bin/env python3
"""A timing device for trying the running program: RobiLap, AMB 20, AMBrc, GiroZ and Kyosho IC-Tag
on a pseudo-terminal, AMB binary on a pseudo-terminal or loopback TCP. It logs every passing it sends,
with its device time and the moment the car passed, as JSON lines (--log), and the line events
beside them.

A scenario (--plan FILE, or --fault options): every family, several faults at moments counted from
the heat's start (negative: before it). The heat's start is read from the program's database
(--heat-db, table heat_run) or is the moment --go-file appears; until then it is expected --lead s
after the program opened the port. The plan is JSON:
  {"family": "robilap", "tcp": false, "duration": 60, "lead": 2.0, "open_after": 2.0, "seed": 1,
   "noise": 0, "drift": 0.0, "clock0": 0, "reset": {"mode": "answered", "delay": 0},
   "cars": [{"tx": 11, "at": [-1.2, 5.3, 11.0]}],
   "faults": [{"kind": "unplug", "at": -1.0, "for": 4, "clock": {"from": "zero", "ms": 0},
               "readable": 0, "late": 3}]}
  cars       each car's passing moments, in seconds from the heat's start
  noise N    0 to N random bytes before and after every unit (bytes that would start or end a unit
             of the family left out)
  drift F    the device's clock runs 1 + F as fast as real time
  reset      what the device does with each clock reset after its first (the heat's start):
             answered; late (done, and answered, delay s later); refused (RobiLap: answered with
             a flag, clock kept); kept (no answer, clock kept). AMB binary: its time answer on
             time, delay s late, or none. AMB 20 on a pseudo-terminal never sees its reset (no
             modem lines): it keeps its clock.
Faults (at, for: seconds):
  cut        no power with the port open: no byte, no answer; back on a clock at clock.ms,
             counted from 0 ("zero") or from where the old clock would be ("old"). Over TCP the
             connection stays silent and is reset when the device is back.
  unplug     the port gone (TCP: the connection closed, no listening), back on a new clock;
             readable R: the port appears R s after the plug, late L: what the device sends
             comes only L s after the program opened the port (an adapter keeps it meanwhile;
             "keep": false, and what the device sends before the port is there is lost)
  hold       the line holds back what the device sends, then delivers it at once
  stall      the program stopped (SIGSTOP, pid in --pid-file), then SIGCONT
  disorder   each passing with probability share reported 0.2 to most s late (out of order)
  slow       answers to the program's commands delay s late
GiroZ and Kyosho IC-Tag have no clock of their own: the program times their passings at arrival.
A passing is sent only while the program holds the port open (TCP: while a program is connected,
otherwise the device keeps it); others are logged as unseen.
  --fault KIND@AT[:KEY=VALUE,...]   one fault (repeatable), e.g. unplug@-1:for=5,clock=0,late=3
  --reset MODE[:DELAY] --drift F --drivers N --lap MS --first TX --duration S --noise N --seed S

Without a plan or --fault (RobiLap, AMB 20, AMBrc, AMB binary), one line event of each kind per run,
counted from the first passing:
  --stop-at S --stop-for D   the program (pid in --pid-file) stopped D s with SIGSTOP, then SIGCONT;
                             the device goes on and the line keeps what it sends
  --hold-at S --hold-for D   the line holds back what the device sends for D s, then delivers it at once
  --swap-ms M                the second driver's passings reach the line M ms late (out of order)
  --ahead-ms/--behind-ms M   one passing of the third driver timed M ms off (a bad frame)
  --reset-refused/--reset-ignored   the device keeps its clock at the heat's reset
  --restart-at S             the device restarts its clock while online
  --gone-at S --gone-for D --clock-after MS   the device unplugged D s, back with its clock at MS
                             (--passings-at-plug: passings from --after-plug s after the plug, its
                             identification --ident-delay s later)
  --readable-after R         with --gone-at: the port appears only R s after the plug; what the
                             device sent from the plug on is kept and comes at once then
  --cut-at S --cut-for D --clock-after MS --pause-for P   the device without power D s with its
                             port open (no byte, no answer), the cars stopped P s from the cut;
                             back on a clock at MS
  --unplug-after-reset --away D   RobiLap, AMBrc: unplugged 50 ms after its first clock reset
                             (before the heat starts), back D s later on a restarted clock, with passings from
                             --after-plug s after the plug and its identification only
                             --ident-delay s later
  With --tcp, gone means the server closed; it listens again when back, and passings made while no
  program is connected wait in the device and go out when one connects. AMBrc answers its start
  command only from --ident-delay s after the plug.
  --slow-first-answer S      RobiLap: the first status request's answer, and all the device sends
                             meanwhile, reach the line S s late (a start probe that fails on a busy
                             machine)
  --silent-link-for S        with --gone-at: the link leads to another, silent terminal from S s
                             before the device is back (the device then back on a new terminal)
  --noise N                  0 to N random bytes before and after every unit the device sends
  --again-at S --again-for D --clock-again MS   the power cut (--cut-at) or the unplug (--gone-at)
                             once more, S s after the first passing, back on a clock at MS
  --go-file PATH             passings start --passings-from s after PATH appears (the program's
                             heat started), and the run lasts --duration s from there

usage: device_sim.py FAMILY (--link PATH | --tcp PORT) --log FILE [--plan FILE | --fault KIND@AT... ...] ..."""
import argparse
import datetime
import json
import os
import random
import select
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from device_frames import (KYOSHO_ACK, KYOSHO_START, amb20_passing, ambbin_passing, ambbin_status,  # noqa: E402
                           ambbin_time, ambbin_type, ambbin_unescape, ambrc_ident, ambrc_passing, ambrc_status,
                           giroz_alive, giroz_record, kyosho_record, robi_answer, robi_host_frames, robi_ident,
                           robi_passing)


class Device:
    def __init__(self, a):
        self.a = a
        self.log = open(a.log, "a")
        self.zero = time.monotonic()  # the device clock's zero
        self.start = time.monotonic()
        self.master = self.slave = None
        self.server = self.client = None
        self.pending = b""
        self.held = []
        self.holding = False
        self.hold_until = 0
        self.seq = 1
        self.resets = 0
        self.plugged = False
        self.epoch = 0  # one number per device clock
        self.rnd = random.Random(7)
        self.noise = random.Random(20261214)
        self.fault_done = False
        self.gone_until = None
        self.back_at = None
        self.passing_from = None
        self.cont_at = None
        self.ident_from = None
        self.unplug_at = None
        self.backlog = []  # TCP: passings made while no program is connected
        self.ident_due = None  # AMBrc: the start command's answer, due then
        self.status_requests = 0
        self.silent = None  # (master, slave, path) of the silent terminal
        self.ttys = []
        self.cut_until = None
        self.readable_at = None
        self.clock_after = a.clock_after
        self.again_done = False
        self.event(kind="start", wall=time.time())
        self.open_line()

    def event(self, **kw):
        kw["at"] = round(time.monotonic() - self.start, 3)
        self.log.write(json.dumps(kw) + "\n")
        self.log.flush()

    def open_line(self):
        if self.a.tcp:
            if not self.server:
                self.server = socket.socket()
                self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                self.server.bind(("127.0.0.1", self.a.tcp))
                self.server.listen(1)
        else:
            self.master, self.slave = os.openpty()
            tty.setraw(self.slave)
            if os.path.lexists(self.a.link):
                os.remove(self.a.link)
            os.symlink(os.ttyname(self.slave), self.a.link)
            self.ttys.append(os.ttyname(self.slave))
            self.event(kind="tty", path=os.ttyname(self.slave))
        self.plugged = True

    def unplug(self):
        if self.a.tcp:
            if self.client:
                self.client.close()
                self.client = None
            self.server.close()
            self.server = None
        else:
            os.remove(self.a.link)
            os.close(self.master)
            os.close(self.slave)
            self.master = None
        self.plugged = False
        self.event(kind="unplug")

    def link_to_silent(self):
        master, slave = os.openpty()
        tty.setraw(slave)
        self.silent = (master, slave, os.ttyname(slave))
        if os.path.lexists(self.a.link):
            os.remove(self.a.link)
        os.symlink(self.silent[2], self.a.link)
        self.ttys.append(self.silent[2])
        self.event(kind="silent-link", path=self.silent[2])

    def holders(self):
        """Who holds each terminal the device used, while it still runs."""
        for path in self.ttys:
            r = subprocess.run(["fuser", path], capture_output=True, text=True)
            self.event(kind="holders", path=path, pids=[int(x) for x in r.stdout.split()])

    def write(self, data, stray=True):
        if self.cut_until is not None:
            return  # no power
        if self.a.noise and stray:
            data = self.stray() + data + self.stray()
        if self.holding:
            self.held.append(data)
            return
        if self.a.tcp:
            if self.client:
                try:
                    self.client.sendall(data)
                except OSError:
                    self.client = None
        elif self.master is not None:
            os.write(self.master, data)

    def stray(self):
        return self.noise.randbytes(self.noise.randint(0, self.a.noise))

    def dev_ms(self):
        return int((time.monotonic() - self.zero) * 1000)

    def reset_clock(self, why, keep=False):
        self.resets += 1
        if keep:
            self.event(kind="reset-kept", why=why)
            return
        self.zero = time.monotonic()
        self.epoch += 1
        self.event(kind="reset", why=why, n=self.resets)

    def handle_host(self, data):
        if self.cut_until is not None:
            return  # no power: what the program sends is lost
        family = self.a.family
        self.pending += data
        if family == "robilap":
            frames, self.pending = robi_host_frames(self.pending)
            for frame in frames:
                if frame[2] == 0x01:
                    self.status_requests += 1
                    if self.a.slow_first_answer and self.status_requests == 1:
                        # A busy machine: nothing the device sends, the answer first, is read for a while.
                        self.holding = True
                        self.hold_until = time.monotonic() + self.a.slow_first_answer
                        self.event(kind="slow-answer", secs=self.a.slow_first_answer)
                    self.write(robi_answer(0x81))
                elif frame[2] == 0x02:
                    later = self.resets >= 1
                    if self.a.reset_refused and later:
                        self.write(robi_answer(0x82, 1))
                        self.reset_clock("refused", keep=True)
                    elif self.a.reset_ignored and later:
                        self.reset_clock("ignored", keep=True)
                    else:
                        self.write(robi_answer(0x82))
                        self.reset_clock("command")
                    if self.a.unplug_after_reset and self.resets == 1:
                        self.unplug_at = time.monotonic() + 0.05
        elif family in ("ambrc", "amb20"):
            while b"\r\n" in self.pending:
                line, self.pending = self.pending.split(b"\r\n", 1)
                if b";0;37;0;" in line and family == "ambrc":
                    if self.ident_from is not None and time.monotonic() < self.ident_from:
                        self.ident_due = self.ident_from
                    else:
                        self.write(ambrc_ident(4711))
                elif b";0;11;" in line and family == "ambrc":
                    self.reset_clock("command")
                    if self.a.unplug_after_reset and self.resets == 1:
                        self.unplug_at = time.monotonic() + 0.05
        elif family == "ambbin":
            while b"\x8F" in self.pending:
                record, self.pending = self.pending.split(b"\x8F", 1)
                s = record.rfind(b"\x8E")
                if s >= 0 and len(record) - s >= 10:
                    if ambbin_type(ambbin_unescape(record[s:])) == 0x24:
                        self.write(ambbin_time(self.dev_ms()))
                        self.event(kind="time-request")
                        self.resets += 1

    def passing_bytes(self, tx, ms):
        family = self.a.family
        if family == "robilap":
            return robi_passing(tx, ms)
        if family == "ambrc":
            return ambrc_passing(self.seq, tx, ms)
        if family == "amb20":
            return amb20_passing(tx, ms)
        return ambbin_passing(self.seq, tx, ms)

    def read_host(self):
        fds = []
        if self.a.tcp:
            if self.server:
                fds.append(self.server)
            if self.client:
                fds.append(self.client)
        elif self.master is not None:
            fds.append(self.master)
        ready, _, _ = select.select(fds, [], [], 0.005)
        for fd in ready:
            if fd is self.server:
                client, _ = self.server.accept()
                if self.client:
                    self.client.close()
                self.client = client
                self.event(kind="connected", waiting=len(self.backlog))
                for data in self.backlog:
                    self.write(data)
                self.backlog = []
            elif fd is self.client:
                data = self.client.recv(4096)
                if not data:
                    self.client.close()
                    self.client = None
                else:
                    self.handle_host(data)
            else:
                try:
                    self.handle_host(os.read(self.master, 4096))
                except OSError:
                    pass

    def program_pid(self):
        return int(open(self.a.pid_file).read())

    def run(self):
        a = self.a
        drivers = {a.first + d: None for d in range(a.drivers)}
        next_ident = 0.0
        replug_at = None
        sends = []  # (due, tx, ms, moment, epoch, bad)
        stop_done = hold_done = False
        end = self.start + a.duration
        go_at = None if a.go_file else self.start
        while time.monotonic() < end:
            self.read_host()
            now = time.monotonic()
            if go_at is None and os.path.exists(a.go_file):
                go_at = now
                end = now + a.duration
                self.event(kind="go")
            if self.unplug_at and now >= self.unplug_at:
                self.unplug()
                self.unplug_at = None
                replug_at = now + a.away
            if replug_at and now >= replug_at:
                replug_at = None
                self.open_line()
                self.zero = now
                self.epoch += 1
                self.event(kind="plug")
                # passings at once, before any identification
                self.passing_from = now
                self.ident_from = now + a.ident_delay
                drivers = {tx: now + a.after_plug + i * 0.35 for i, tx in enumerate(drivers)}
            if self.ident_due and now >= self.ident_due:
                self.ident_due = None
                self.write(ambrc_ident(4711))
                self.event(kind="ident")
            if (a.silent_link_for and self.gone_until is not None and self.silent is None
                    and now >= self.gone_until - a.silent_link_for):
                self.link_to_silent()
            heat_t = now - (go_at if go_at is not None else now + 1e9)
            if (self.passing_from is None and not a.unplug_after_reset and heat_t >= a.passings_from
                    and self.resets >= a.after_resets and now - self.zero >= 1.0):
                self.passing_from = now
                drivers = {tx: now + 0.3 + i * (a.lap / 1000.0 / a.drivers) for i, tx in enumerate(drivers)}
                self.event(kind="passings-start", dev=self.dev_ms())
            # identification or status traffic
            if self.plugged and now >= next_ident and (self.ident_from is None or now >= self.ident_from):
                if a.family == "robilap":
                    self.write(robi_ident(4711))
                elif a.family == "ambrc":
                    self.write(ambrc_status(100))
                elif a.family == "ambbin":
                    self.write(ambbin_status(100))
                next_ident = now + (2.0 if a.family == "robilap" else 1.0)
            # the program stopped
            if a.stop_at and not stop_done and self.passing_from and now - self.passing_from >= a.stop_at:
                stop_done = True
                self.event(kind="SIGSTOP", secs=a.stop_for)
                os.kill(self.program_pid(), signal.SIGSTOP)
                self.cont_at = now + a.stop_for
            if self.cont_at and now >= self.cont_at:
                os.kill(self.program_pid(), signal.SIGCONT)
                self.cont_at = None
                self.event(kind="SIGCONT")
            # the line held back
            if a.hold_at and not hold_done and self.passing_from and now - self.passing_from >= a.hold_at:
                hold_done = True
                self.holding = True
                self.hold_until = now + a.hold_for
                self.event(kind="hold", secs=a.hold_for)
            if self.holding and self.readable_at is None and now >= self.hold_until:
                self.holding = False
                for data in self.held:
                    self.write(data, stray=False)
                self.event(kind="delivered", n=len(self.held))
                self.held = []
            # passings: each at its moment, with the device time of that moment
            if self.passing_from and self.plugged:
                for tx in list(drivers):
                    due = drivers[tx]
                    if due is None or now < due:
                        continue
                    drivers[tx] = due + (a.lap + (tx - a.first) * 37 + self.rnd.randint(0, 900)) / 1000.0
                    if (self.gone_until is not None or self.cut_until is not None
                            or (self.back_at and due < self.back_at + a.after_plug)):
                        continue  # the device is away (or its port not taken up yet): the car passes unseen
                    ms = int((due - self.zero) * 1000)
                    if a.family == "amb20":
                        ms -= ms % 10
                    bad = False
                    if ((a.ahead_ms or a.behind_ms) and not self.fault_done and tx == a.first + 2
                            and due - self.passing_from >= a.fault_at):
                        ms += a.ahead_ms - a.behind_ms
                        bad = True
                        self.fault_done = True
                    delay = a.swap_ms / 1000.0 + 0.05 if (a.swap_ms and tx == a.first + 1) else 0.0
                    sends.append((due + delay, tx, ms, round(due - self.start, 3), self.epoch, bad))
                sends.sort()
                while sends and sends[0][0] <= now:
                    _, tx, ms, moment, epoch, bad = sends.pop(0)
                    if a.tcp and not self.client:
                        self.backlog.append(self.passing_bytes(tx, ms))
                    else:
                        self.write(self.passing_bytes(tx, ms))
                    self.event(kind="passing", tx=tx, dev=ms, seq=self.seq, mom=moment, epoch=epoch, bad=bad)
                    self.seq += 1
            # a restart while online; gone and back
            if a.restart_at and not self.fault_done and self.passing_from and now - self.passing_from >= a.restart_at:
                self.fault_done = True
                self.reset_clock("restart")
            if a.gone_at and not self.fault_done and self.passing_from and now - self.passing_from >= a.gone_at:
                self.fault_done = True
                self.unplug()
                self.gone_until = now + a.gone_for
            if a.cut_at and not self.fault_done and self.passing_from and now - self.passing_from >= a.cut_at:
                self.fault_done = True
                self.cut_until = now + a.cut_for
                self.event(kind="cut", secs=a.cut_for)
                drivers = {tx: max(due, now + a.pause_for + i * 0.35) for i, (tx, due) in enumerate(drivers.items())}
            if (a.again_at and not self.again_done and self.fault_done and now - self.passing_from >= a.again_at
                    and self.cut_until is None and self.gone_until is None and self.readable_at is None):
                # the same fault once more, back on another clock
                self.again_done = True
                self.clock_after = a.clock_again
                if a.cut_at:
                    self.cut_until = now + a.again_for
                    self.event(kind="cut", secs=a.again_for)
                else:
                    self.unplug()
                    self.gone_until = now + a.again_for
            if self.cut_until is not None and now >= self.cut_until:
                self.cut_until = None
                self.zero = now - self.clock_after / 1000.0
                self.epoch += 1
                self.event(kind="power", clock=self.clock_after)
            if self.readable_at is not None and now >= self.readable_at:
                self.readable_at = None
                self.open_line()
                self.holding = False
                for data in self.held:
                    self.write(data, stray=False)
                self.event(kind="readable", n=len(self.held))
                self.held = []
            if self.gone_until is not None and now >= self.gone_until:
                self.gone_until = None
                if a.readable_after:
                    # the device is back, its port not yet: an adapter keeps what it sends
                    self.plugged = True
                    self.holding = True
                    self.readable_at = now + a.readable_after
                else:
                    self.open_line()
                self.back_at = now
                self.zero = now - self.clock_after / 1000.0
                self.epoch += 1
                self.event(kind="plug", clock=self.clock_after)
                if a.passings_at_plug:
                    # cars pass from right after the plug, the identification comes later
                    self.ident_from = now + a.ident_delay
                    drivers = {tx: now + a.after_plug + i * 0.35 for i, tx in enumerate(drivers)}
        if not a.tcp:
            self.holders()
        self.event(kind="end")
        if self.a.link and os.path.islink(self.a.link):
            os.remove(self.a.link)


PC_CLOCK = ("giroz", "kyosho")
# Bytes a family's noise leaves out: each would start or end a unit, so that no reader could tell
# the noise from the unit beside it (RobiLap: the frame lengths; GiroZ: the marker words' bytes).
NOISE_SKIP = {
    "robilap": {4, 11, 13, 35},
    "amb20": set(b"@\r\n"),
    "ambrc": set(b"\x01\r\n"),
    "ambbin": {0x8D, 0x8E, 0x8F},
    "giroz": {0x11, 0x33, 0x44},
    "kyosho": {0x5F, 0xA3},
}


def tx_text(family, tx):
    """The transponder as the program stores it."""
    if family == "amb20":
        return "%02d" % (tx % 100)
    if family == "kyosho":
        return "%08X" % tx
    return str(tx)


def fault_kinds(family):
    """The faults a family's device can show."""
    kinds = ["cut", "unplug", "hold", "stall"]
    if family not in PC_CLOCK:
        kinds.append("disorder")
    if family not in ("amb20", "giroz"):
        kinds.append("slow")  # it answers commands
    return kinds


def reset_modes(family):
    return {"robilap": ["answered", "late", "refused", "kept"], "ambrc": ["answered", "late", "kept"],
            "ambbin": ["answered", "late", "kept"], "amb20": ["kept"]}.get(family, [])


class ScenarioDevice:
    """Plays a plan: cars passing at their moments and faults at theirs, both counted from the
    heat's start. The device's clock runs in epochs (a start, a reset, a power-up), each from its
    moment at a value, at the plan's rate."""

    def __init__(self, a, plan):
        self.a = a
        self.plan = plan
        self.family = plan["family"]
        self.tcp = bool(plan.get("tcp"))
        self.log = open(a.log, "a")
        self.t0 = time.monotonic()
        seed = plan.get("seed", 0)
        self.rnd = random.Random(seed)
        self.noise = random.Random(seed + 1)
        self.skip = NOISE_SKIP[self.family]
        self.pid = None
        self.heat = None
        self.opened0 = None  # the first moment the program held the port
        self.opened_at = None  # since when it holds the current one
        self.holds_cache = (0.0, False)
        self.db_checked = 0.0
        self.powered = True
        self.plugged = True
        self.visible = True
        self.visible_at = None
        self.holding = False
        self.keep = None  # an adapter keeping what the device sends until late s after the first opening
        self.held = []  # (bytes, passings, what) kept by the line or the adapter
        self.delayed = []  # (due, n, bytes, passings, what)
        self.backlog = []  # TCP: what waits in the device for a program to connect
        self.n = 0
        self.seq = 0
        self.resets = 0
        self.pending_reset = None  # when a late reset is done
        self.pending_time = None
        self.pending = b""
        self.master = self.slave = None
        self.slave_path = None
        self.server = self.client = None
        self.ttys = []
        self.holder_checks = []
        self.next_traffic = 0.0
        self.stalled = False
        self.epochs = 0
        self.clock = None
        self.faults = [dict(f, state=0) for f in plan.get("faults", [])]
        self.cars = [{"tx": c["tx"], "text": tx_text(self.family, c["tx"]), "at": sorted(c["at"]), "i": 0,
                      "last": None} for c in plan["cars"]]
        self.event(kind="start", wall=time.time(), family=self.family, tcp=self.tcp)
        self.new_clock(plan.get("clock0", 0), "start", False)
        self.open_line()

    # log
    def rel(self, t):
        return round(t - self.t0, 4)

    def event(self, **kw):
        kw.setdefault("at", self.rel(time.monotonic()))
        self.log.write(json.dumps(kw) + "\n")
        self.log.flush()

    # the device's clock
    def new_clock(self, ms, why, exact, at=None):
        at = time.monotonic() if at is None else at
        self.epochs += 1
        self.clock = {"n": self.epochs, "at": at, "ms": max(0, int(ms)), "rate": 1.0 + self.plan.get("drift", 0.0)}
        self.event(kind="clock", epoch=self.epochs, at=self.rel(at), ms=self.clock["ms"], rate=self.clock["rate"],
                   why=why, exact=exact)

    def dev_ms(self, t):
        c = self.clock
        return int(c["ms"] + (t - c["at"]) * 1000.0 * c["rate"])

    def clock_after(self, spec, now):
        if spec.get("from") == "old":
            return max(0, self.dev_ms(now) + spec.get("ms", 0))
        return max(0, spec.get("ms", 0))

    # the moments of the plan
    def base(self):
        """The heat's start, or where it is expected while it is not known yet."""
        if self.heat is not None:
            return self.heat
        opened = self.opened0 if self.opened0 is not None else self.t0 + self.plan.get("open_after", 2.0)
        return opened + self.plan.get("lead", 2.0)

    def find_heat(self, now):
        if self.heat is not None or now - self.db_checked < 0.1:
            return
        self.db_checked = now
        if self.a.heat_db:
            try:
                db = sqlite3.connect(f"file:{self.a.heat_db}?mode=ro", uri=True, timeout=0.05)
                row = db.execute("select starttime from heat_run order by key limit 1").fetchone()
                db.close()
            except sqlite3.Error:
                row = None
            if row:
                wall = datetime.datetime.fromisoformat(row[0]).timestamp()
                self.heat = time.monotonic() - (time.time() - wall)
                self.event(kind="heat", at=self.rel(self.heat), wall=wall, seen=self.rel(now))
        elif self.a.go_file and os.path.exists(self.a.go_file):
            self.heat = now
            self.event(kind="heat", at=self.rel(now), wall=time.time(), seen=self.rel(now))

    # the port
    def open_line(self):
        if self.tcp:
            self.server = socket.socket()
            self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.server.bind(("127.0.0.1", self.a.tcp))
            self.server.listen(1)
            self.event(kind="listen")
            return
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.slave_path = os.ttyname(self.slave)
        if os.path.lexists(self.a.link):
            os.remove(self.a.link)
        os.symlink(self.slave_path, self.a.link)
        if self.slave_path not in self.ttys:
            self.ttys.append(self.slave_path)
        self.event(kind="tty", path=self.slave_path)

    def close_line(self, reset=False):
        self.opened_at = None
        if self.tcp:
            if self.client:
                if reset:
                    self.client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.client.close()
                self.client = None
            if self.server:
                self.server.close()
                self.server = None
            return
        if self.master is not None:
            if os.path.islink(self.a.link):
                os.remove(self.a.link)
            os.close(self.master)
            os.close(self.slave)
            self.master = self.slave = None
            self.slave_path = None

    def program_holds(self, now):
        """Whether the program holds the port open (TCP: is connected)."""
        if self.tcp:
            return self.client is not None
        if self.slave_path is None or self.pid is None:
            return False
        if now - self.holds_cache[0] < 0.02:
            return self.holds_cache[1]
        held = False
        try:
            for fd in os.listdir(f"/proc/{self.pid}/fd"):
                try:
                    if os.readlink(f"/proc/{self.pid}/fd/{fd}") == self.slave_path:
                        held = True
                        break
                except OSError:
                    pass
        except OSError:
            pass
        self.holds_cache = (now, held)
        return held

    def watch_opening(self, now):
        holds = self.program_holds(now) if (self.tcp or self.master is not None) else False
        if holds and self.opened_at is None:
            self.opened_at = now
            if self.opened0 is None:
                self.opened0 = now
            self.event(kind="opened")
        elif not holds and self.opened_at is not None:
            self.opened_at = None
            self.event(kind="closed")

    def holders(self):
        for path in self.ttys:
            r = subprocess.run(["fuser", path], capture_output=True, text=True)
            self.event(kind="holders", path=path, pids=[int(x) for x in r.stdout.split()],
                       current=path == self.slave_path, program=self.pid, device=os.getpid())

    # what the device sends
    def stray(self):
        n = self.noise.randint(0, self.plan.get("noise", 0))
        if self.family == "giroz":
            n -= n % 2  # a word stream
        out = bytearray()
        while len(out) < n:
            b = self.noise.randrange(256)
            if b not in self.skip:
                out.append(b)
        return bytes(out)

    def emit(self, data, passings=(), stray=True, what=None):
        """Sends a unit: a passing (passings), an answer (what names it) or other traffic."""
        if not self.powered:
            self.unseen(passings, "power")
            return
        if stray and self.plan.get("noise"):
            data = self.stray() + data + self.stray()
        if not self.visible and self.keep is None:
            self.unseen(passings, "port not there")
            return
        if self.holding or self.keep is not None or not self.visible:
            self.held.append((data, passings, what))
            return
        self.wire(data, passings, "direct", what)

    def wire(self, data, passings, how, what=None):
        now = time.monotonic()
        if self.tcp:
            if self.client is None:
                if passings:
                    self.backlog.append((data, passings))
                return
            try:
                self.client.sendall(data)
            except OSError:
                self.client = None
                self.event(kind="connection-lost")
                if passings:
                    self.backlog.append((data, passings))
                return
        else:
            if self.master is None:
                self.unseen(passings, "unplugged")
                return
            if not self.program_holds(now):
                self.unseen(passings, "port closed")
                return
            os.write(self.master, data)
        # readable from some moment between the two (this process may lose the processor)
        after = self.rel(time.monotonic())
        for p in passings:
            self.event(kind="passing", wire=self.rel(now), after=after, how=how, **p)
        if what:
            self.event(kind="answer", what=what, how=how)

    def unseen(self, passings, why):
        for p in passings:
            self.event(kind="unseen", why=why, **p)

    def release(self, now):
        """Hands on what the line or the adapter kept, once nothing keeps it."""
        if self.keep is not None and self.visible and self.opened_at is not None:
            # counted from the first opening after the plug: a program that closes and opens the
            # port again meanwhile gets it all at an opening after that
            self.keep.setdefault("from", self.opened_at)
            if now < self.keep["from"] + self.keep["late"]:
                return
            self.keep = None
            self.event(kind="adapter-released", n=len(self.held))
        if self.holding or self.keep is not None or not self.visible or not self.held:
            return
        held, self.held = self.held, []
        for data, passings, what in held:
            self.wire(data, passings, "held", what)

    def answer(self, data, now, what):
        slow = self.active("slow", now)
        if slow:
            self.later(now + slow["delay"], data, (), what)
        else:
            self.emit(data, what=what)

    def later(self, due, data, passings, what=None):
        self.n += 1
        self.delayed.append((due, self.n, data, passings, what))
        self.delayed.sort(key=lambda d: (d[0], d[1]))

    def active(self, kind, now):
        for f in self.faults:
            if f["kind"] == kind and f["state"] == 1:
                return f
        return None

    # what the program sends
    def read_host(self):
        fds = []
        if self.tcp:
            if self.server:
                fds.append(self.server)
            if self.client and self.powered:
                fds.append(self.client)
        elif self.master is not None:
            fds.append(self.master)
        if not fds:
            time.sleep(0.003)
            return
        ready, _, _ = select.select(fds, [], [], 0.003)
        for fd in ready:
            if fd is self.server:
                client, _ = self.server.accept()
                if not self.powered:
                    client.close()
                    continue
                if self.client:
                    self.client.close()
                self.client = client
                self.event(kind="connected", waiting=sum(len(p) for _, p in self.backlog))
                backlog, self.backlog = self.backlog, []
                for data, passings in backlog:
                    if self.keep is not None or self.holding:
                        self.held.append((data, passings, None))
                    else:
                        self.wire(data, passings, "backlog")
            elif fd is self.client:
                try:
                    data = self.client.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    self.client.close()
                    self.client = None
                    self.event(kind="disconnected")
                else:
                    self.handle_host(data)
            else:
                try:
                    data = os.read(self.master, 4096)
                except OSError:
                    continue
                self.holds_cache = (time.monotonic(), True)  # whoever wrote it holds the port
                if self.powered:
                    self.handle_host(data)

    def handle_host(self, data):
        now = time.monotonic()
        family = self.family
        self.pending += data
        if family == "robilap":
            frames, self.pending = robi_host_frames(self.pending)
            for frame in frames:
                if frame[2] == 0x01:
                    self.answer(robi_answer(0x81), now, "status")
                elif frame[2] == 0x02:
                    self.reset(now)
        elif family == "ambrc":
            while b"\r\n" in self.pending:
                line, self.pending = self.pending.split(b"\r\n", 1)
                if b";0;37;0;" in line:
                    self.answer(ambrc_ident(4711), now, "ident")
                elif b";0;11;" in line:
                    self.reset(now)
        elif family == "ambbin":
            while b"\x8F" in self.pending:
                record, self.pending = self.pending.split(b"\x8F", 1)
                s = record.rfind(b"\x8E")
                if s >= 0 and ambbin_type(ambbin_unescape(record[s:])) == 0x24:
                    self.time_request(now)
        elif family == "kyosho":
            while KYOSHO_START in self.pending:
                self.pending = self.pending.split(KYOSHO_START, 1)[1]
                self.answer(KYOSHO_ACK, now, "alive")
            self.pending = self.pending[-3:]
        else:
            self.pending = b""

    def reset_mode(self):
        self.resets += 1
        r = self.plan.get("reset") or {}
        return ("answered", 0) if self.resets == 1 else (r.get("mode", "answered"), r.get("delay", 0))

    def reset(self, now):
        mode, delay = self.reset_mode()
        self.event(kind="reset-command", n=self.resets, mode=mode)
        if self.family == "amb20":
            return
        if mode == "answered":
            self.new_clock(0, "reset", True, now)
            if self.family == "robilap":
                self.answer(robi_answer(0x82), now, "reset")
        elif mode == "late":
            self.pending_reset = now + delay
        elif mode == "refused" and self.family == "robilap":
            self.answer(robi_answer(0x82, 1), now, "reset refused")

    def time_request(self, now):
        mode, delay = self.reset_mode()
        self.event(kind="time-request", n=self.resets, mode=mode)
        if mode == "answered":
            ms = self.dev_ms(now)
            self.answer(ambbin_time(ms), now, f"time {ms}")
        elif mode == "late":
            self.pending_time = now + delay

    def passing_bytes(self, tx, ms):
        family = self.family
        if family == "robilap":
            return robi_passing(tx, ms)
        if family == "ambrc":
            return ambrc_passing(self.seq, tx, ms)
        if family == "amb20":
            return amb20_passing(tx, ms)
        if family == "ambbin":
            return ambbin_passing(self.seq, tx, ms)
        if family == "giroz":
            return giroz_record(tx)
        return kyosho_record(tx)

    def traffic(self, now):
        if now < self.next_traffic or not self.powered or not self.plugged:
            return
        if self.family == "robilap":
            self.emit(robi_ident(4711))
        elif self.family == "ambrc":
            self.emit(ambrc_status(100))
        elif self.family == "ambbin":
            self.emit(ambbin_status(100))
        elif self.family == "giroz":
            self.emit(giroz_alive())
        self.next_traffic = now + (1.0 if self.family in ("ambrc", "ambbin") else 2.0)

    def passings(self, now):
        base = self.base()
        for car in self.cars:
            while car["i"] < len(car["at"]):
                rel = car["at"][car["i"]]
                due = base + rel
                if due > now:
                    break
                car["i"] += 1
                p = {"id": f"{car['tx']}/{car['i']}", "tx": car["tx"], "text": car["text"], "planned": rel}
                # A heat that started other than expected leaves no lap shorter than the plan's.
                if now - due > 0.25 or (car["last"] is not None and due - car["last"] < 3.5):
                    self.event(kind="skipped", **p)
                    continue
                car["last"] = due
                p["mom"] = self.rel(due)
                if not self.powered:
                    self.unseen([p], "power")
                    continue
                if not self.plugged:
                    self.unseen([p], "unplugged")
                    continue
                self.seq += 1
                p["seq"] = self.seq
                if self.family not in PC_CLOCK:
                    ms = self.dev_ms(due)
                    if self.family == "amb20":
                        ms -= ms % 10
                    p["dev"] = ms
                    p["epoch"] = self.clock["n"]
                data = self.passing_bytes(car["tx"], p.get("dev", 0))
                disorder = self.active("disorder", now)
                if disorder and self.rnd.random() < disorder.get("share", 0.4):
                    delay = self.rnd.uniform(0.2, disorder.get("most", 5.0))
                    p["delay"] = round(delay, 3)
                    self.later(due + delay, data, [p], False)
                else:
                    self.emit(data, [p])

    def start_fault(self, f, now):
        kind = f["kind"]
        f["state"] = 1
        f["end"] = now + f.get("for", 0)
        self.event(kind="fault", fault=kind, phase="start", rel=round(now - self.base(), 3),
                   spec={k: v for k, v in f.items() if k not in ("state", "end")})
        if kind in ("cut", "unplug"):
            # the device's memory goes with its power
            self.pending_reset = self.pending_time = None
            for _, _, _, passings, _ in self.delayed:
                self.unseen(passings, "power")
            self.delayed = []
        if kind == "cut":
            self.powered = False
            if self.tcp and self.server:
                self.server.close()  # the connection stays, silent
                self.server = None
        elif kind == "unplug":
            self.plugged = False
            self.visible = True
            self.keep = None
            for _, passings, _ in self.held:
                self.unseen(passings, "unplugged")
            self.held = []
            for _, passings in self.backlog:
                self.unseen(passings, "unplugged")
            self.backlog = []
            self.close_line()
            self.event(kind="unplug")
        elif kind == "hold":
            self.holding = True
        elif kind == "stall":
            if self.pid:
                os.kill(self.pid, signal.SIGSTOP)
                self.stalled = True
                self.event(kind="SIGSTOP")
            else:
                self.event(kind="no-program")

    def end_fault(self, f, now):
        kind = f["kind"]
        f["state"] = 2
        self.event(kind="fault", fault=kind, phase="end")
        # the clock starts when the power comes back, however late this loop saw it
        if kind == "cut":
            self.new_clock(self.clock_after(f.get("clock", {}), f["end"]), "cut", False, f["end"])
            self.powered = True
            self.next_traffic = now
            if self.tcp:
                if self.client:
                    self.close_line(reset=True)
                    self.event(kind="connection-reset")
                self.open_line()
        elif kind == "unplug":
            self.new_clock(self.clock_after(f.get("clock", {}), f["end"]), "plug", False, f["end"])
            self.plugged = True
            self.next_traffic = now
            if (f.get("readable") or f.get("late")) and f.get("keep", True):
                self.keep = {"late": f.get("late", 0)}
            if f.get("readable"):
                self.visible = False
                self.visible_at = now + f["readable"]
            else:
                self.open_line()
                self.holder_checks.append(now + 5.0)
            self.event(kind="plug")
        elif kind == "hold":
            self.holding = False
        elif kind == "stall":
            self.cont()

    def cont(self):
        if self.stalled:
            os.kill(self.pid, signal.SIGCONT)
            self.stalled = False
            self.event(kind="SIGCONT")

    def run(self):
        a = self.a
        limit = self.t0 + a.heat_wait
        try:
            while True:
                now = time.monotonic()
                if self.pid is None and a.pid_file and os.path.exists(a.pid_file):
                    try:
                        self.pid = int(open(a.pid_file).read())
                    except ValueError:
                        pass
                self.find_heat(now)
                if self.heat is not None and now >= self.heat + self.plan["duration"]:
                    break
                if self.heat is None and now > limit:
                    self.event(kind="no-heat")
                    break
                self.read_host()
                now = time.monotonic()
                self.watch_opening(now)
                base = self.base()
                for f in self.faults:
                    if f["state"] == 0 and now >= base + f["at"]:
                        self.start_fault(f, now)
                    elif f["state"] == 1 and now >= f["end"]:
                        self.end_fault(f, now)
                if self.visible_at is not None and now >= self.visible_at:
                    self.visible_at = None
                    self.visible = True
                    self.open_line()
                    self.holder_checks.append(now + 5.0)
                if self.pending_reset is not None and now >= self.pending_reset:
                    self.pending_reset = None
                    self.new_clock(0, "late-reset", False, now)
                    if self.family == "robilap":
                        self.answer(robi_answer(0x82), now, "reset")
                if self.pending_time is not None and now >= self.pending_time:
                    self.pending_time = None
                    ms = self.dev_ms(now)
                    self.answer(ambbin_time(ms), now, f"time {ms}")
                while self.delayed and self.delayed[0][0] <= now:
                    _, _, data, passings, what = self.delayed.pop(0)
                    self.emit(data, passings, what=what)
                self.traffic(now)
                self.passings(now)
                self.release(now)
                if self.holder_checks and now >= self.holder_checks[0]:
                    self.holder_checks.pop(0)
                    if not self.tcp:
                        self.holders()
        finally:
            self.cont()
            for _, passings, _ in self.held:
                self.unseen(passings, "kept to the end")
            for _, passings in self.backlog:
                self.unseen(passings, "kept to the end")
            if not self.tcp:
                self.holders()
            self.event(kind="end")
            self.close_line()


def parse_fault(spec):
    """KIND@AT[:KEY=VALUE,...]; clock=MS or clock=old+MS / old-MS."""
    kind, rest = spec.split("@", 1)
    at, _, params = rest.partition(":")
    f = {"kind": kind, "at": float(at)}
    for item in filter(None, params.split(",")):
        k, v = item.split("=", 1)
        if k == "clock":
            f["clock"] = {"from": "old", "ms": int(v[3:] or 0)} if v.startswith("old") else {"from": "zero",
                                                                                             "ms": int(v)}
        else:
            f[k] = float(v)
    f.setdefault("for", 0.0)
    return f


def plan_from_options(a):
    rnd = random.Random(a.seed)
    cars = []
    for d in range(a.drivers):
        lap = (a.lap + d * 37) / 1000.0
        t, moments = 1.0 + d * lap / a.drivers, []
        while t < a.duration:
            moments.append(round(t, 3))
            t += lap + rnd.uniform(0, 0.9)
        cars.append({"tx": (a.first + d) if a.family != "giroz" else 1 + d % 24, "at": moments})
    mode, _, delay = (a.reset or "answered").partition(":")
    return {"family": a.family, "tcp": bool(a.tcp), "duration": a.duration, "lead": a.lead,
            "open_after": a.open_after, "seed": a.seed, "noise": a.noise, "drift": a.drift,
            "reset": {"mode": mode, "delay": float(delay or 0)}, "cars": cars,
            "faults": [parse_fault(f) for f in a.fault]}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("family", choices=["robilap", "amb20", "ambrc", "ambbin", "giroz", "kyosho"])
    p.add_argument("--link")
    p.add_argument("--tcp", type=int, default=0)
    p.add_argument("--log", required=True)
    p.add_argument("--pid-file")
    p.add_argument("--drivers", type=int, default=8)
    p.add_argument("--lap", type=int, default=6000)
    p.add_argument("--first", type=int, default=11)
    p.add_argument("--duration", type=float, default=120)
    p.add_argument("--passings-from", type=float, default=12)
    p.add_argument("--after-resets", type=int, default=0)
    p.add_argument("--stop-at", type=float, default=0)
    p.add_argument("--stop-for", type=float, default=0)
    p.add_argument("--hold-at", type=float, default=0)
    p.add_argument("--hold-for", type=float, default=0)
    p.add_argument("--swap-ms", type=int, default=0)
    p.add_argument("--ahead-ms", type=int, default=0)
    p.add_argument("--behind-ms", type=int, default=0)
    p.add_argument("--fault-at", type=float, default=20)
    p.add_argument("--reset-refused", action="store_true")
    p.add_argument("--reset-ignored", action="store_true")
    p.add_argument("--restart-at", type=float, default=0)
    p.add_argument("--gone-at", type=float, default=0)
    p.add_argument("--gone-for", type=float, default=0)
    p.add_argument("--clock-after", type=int, default=0)
    p.add_argument("--readable-after", type=float, default=0)
    p.add_argument("--cut-at", type=float, default=0)
    p.add_argument("--cut-for", type=float, default=0)
    p.add_argument("--pause-for", type=float, default=0)
    p.add_argument("--passings-at-plug", action="store_true")
    p.add_argument("--unplug-after-reset", action="store_true")
    p.add_argument("--away", type=float, default=10)
    p.add_argument("--ident-delay", type=float, default=6)
    p.add_argument("--after-plug", type=float, default=0.2)
    p.add_argument("--slow-first-answer", type=float, default=0)
    p.add_argument("--silent-link-for", type=float, default=0)
    p.add_argument("--go-file")
    p.add_argument("--again-at", type=float, default=0)
    p.add_argument("--again-for", type=float, default=0)
    p.add_argument("--clock-again", type=int, default=0)
    p.add_argument("--noise", type=int, default=0)
    p.add_argument("--plan")
    p.add_argument("--fault", action="append", default=[])
    p.add_argument("--reset")
    p.add_argument("--drift", type=float, default=0.0)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--heat-db")
    p.add_argument("--lead", type=float, default=2.0)
    p.add_argument("--open-after", type=float, default=2.0)
    p.add_argument("--heat-wait", type=float, default=120)
    a = p.parse_args()
    if a.plan or a.fault or a.reset or a.drift or a.family in PC_CLOCK:
        plan = json.load(open(a.plan)) if a.plan else plan_from_options(a)
        if plan["family"] != a.family:
            p.error(f"the plan is for {plan['family']}")
        # a kill ends the run as its end does: the program continued, the port closed
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        ScenarioDevice(a, plan).run()
    else:
        Device(a).run()


if __name__ == "__main__":
    main()
