#!/usr/bin/env python3
"""A timing device for trying the running program: RobiLap, AMB 20 and AMBrc on a pseudo-terminal,
AMB binary on a pseudo-terminal or loopback TCP. It logs every passing it sends, with its device
time and the moment the car passed, as JSON lines (--log), and the line events beside them.

Line events (each once, counted from the first passing):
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

usage: device_sim.py FAMILY (robilap|amb20|ambrc|ambbin) (--link PATH | --tcp PORT) --log FILE ..."""
import argparse
import json
import os
import random
import select
import signal
import socket
import subprocess
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from device_frames import (amb20_passing, ambbin_passing, ambbin_status, ambbin_time, ambbin_type,  # noqa: E402
                           ambbin_unescape, ambrc_ident, ambrc_passing, ambrc_status, robi_answer, robi_host_frames,
                           robi_ident, robi_passing)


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


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("family", choices=["robilap", "amb20", "ambrc", "ambbin"])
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
    Device(p.parse_args()).run()


if __name__ == "__main__":
    main()
