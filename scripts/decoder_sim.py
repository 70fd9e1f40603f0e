#!/usr/bin/env python3
"""A timing decoder for trying the running program by hand, written from the byte layouts: RobiLap,
AMB 20, AMBrc, Kyosho IC-Tag and GiroZ on a pseudo-terminal (LINK becomes a symbolic link to it),
AMB binary (AMBrc3) on loopback TCP (LINK is the port). It logs every passing it sends to LOG as
"pass TX DEVICE_MS TIME" (DEVICE_MS: the device's time, or for the families whose records carry no
time the moment it was sent, from the heat's start; TIME: the moment it was sent), so that table laps can be compared with it.

DRIVERS cars lap in LAP_MS plus 370 ms per car. RobiLap and AMBrc start them at the clock reset the
heat start sends, AMB binary 3.5 s after the last time request, the others START s after the program opened
the line.
  --out-of-order   every third passing of a car is held back and sent 2 s late, after those of
                   other cars
  --replug S       S s after the heat start the device is unplugged (its pseudo-terminal closed, the
                   passings meanwhile lost) and plugged in again under the same name at least GAP s
                   later, 0.2 s before the next car passes; --new-clock: its clock restarts there
  --noise N        0 to N random bytes before and after every unit
  --doubtful       15 s into the heat a transponder new to the heat passes with a time 10 s below
                   the device's clock, then laps as the others
  --lose S         S s after the heat start the device is lost for good (connection closed)
  --bad-status     AMB binary: every status record (one each 2 s) with a wrong CRC

usage: decoder_sim.py FAMILY LINK LOG [options]   FAMILY: robilap amb20 ambrc ambbin kyosho giroz
       decoder_sim.py check LOG DATABASE [FAMILY]   compares LOG with table laps"""
import argparse
import os
import random
import select
import signal
import socket
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from device_frames import (KYOSHO_ACK, amb20_passing, ambbin_passing, ambbin_status, ambbin_time,  # noqa: E402
                           ambbin_type, ambbin_unescape, ambrc_ident, ambrc_passing, giroz_alive, giroz_record,
                           kyosho_record, robi_answer, robi_host_frames, robi_ident, robi_passing)


class Device:
    def __init__(self, a):
        self.a = a
        self.log = open(a.log, "a", buffering=1)
        self.noise = random.Random(20261213)
        self.master = self.slave = self.conn = self.server = None
        self.pending = b""
        self.seq = 0
        self.started = None  # monotonic heat start; passings run from it
        self.clock_zero = None  # monotonic moment the device clock read 0
        self.opened_at = None

    def note(self, text):
        self.log.write(text + "\n")

    # the line
    def plug(self):
        if self.a.family == "ambbin":
            if self.server is None:
                self.server = socket.socket()
                self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                self.server.bind(("127.0.0.1", int(self.a.link)))
                self.server.listen(1)
            self.conn, _ = self.server.accept()
            self.conn.setblocking(False)
            self.opened_at = time.monotonic()
            self.note("connected %.3f" % self.opened_at)
            return
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        if os.path.lexists(self.a.link):
            os.remove(self.a.link)
        os.symlink(os.ttyname(self.slave), self.a.link)
        if self.a.family == "giroz":
            # it takes no commands: it runs from the plug
            self.opened_at = time.monotonic()
        self.note("plugged %s %.3f" % (os.ttyname(self.slave), time.monotonic()))

    def unplug(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None
        if self.master is not None:
            os.close(self.master)
            os.close(self.slave)
            self.master = self.slave = None
            if os.path.lexists(self.a.link):
                os.remove(self.a.link)
        self.note("unplugged %.3f" % time.monotonic())

    def write(self, data):
        if self.a.noise:
            data = self.stray() + data + self.stray()
        try:
            if self.conn is not None:
                self.conn.sendall(data)
            elif self.master is not None:
                os.write(self.master, data)
        except OSError:
            pass

    def stray(self):
        return self.noise.randbytes(self.noise.randint(0, self.a.noise))

    def read(self, timeout):
        fd = self.conn if self.conn is not None else self.master
        if fd is None:
            time.sleep(timeout)
            return b""
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return b""
        try:
            data = self.conn.recv(4096) if self.conn is not None else os.read(self.master, 4096)
        except (BlockingIOError, OSError):
            return b""
        if self.opened_at is None:
            self.opened_at = time.monotonic()
        return data

    def device_ms(self, at):
        return int((at - self.clock_zero) * 1000)

    def set_device_clock(self, now):
        if self.a.family == "amb20":
            # its clock is the time of day
            lt = time.localtime()
            self.clock_zero = now - (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + time.time() % 1)
        else:
            self.clock_zero = now - 100.0

    # what the host sends
    def handle(self, data):
        self.pending += data
        f = self.a.family
        if f == "robilap":
            frames, self.pending = robi_host_frames(self.pending)
            for frame in frames:
                if frame[2] == 0x01:
                    self.write(robi_answer(0x81))
                elif frame[2] == 0x02:
                    self.write(robi_answer(0x82))
                    self.start_heat(time.monotonic())
        elif f == "ambrc":
            while b"\r\n" in self.pending:
                line, self.pending = self.pending.split(b"\r\n", 1)
                if line.endswith(b";0;37;0;"):
                    self.write(ambrc_ident(4711))
                elif line.endswith(b";0;11;"):
                    self.start_heat(time.monotonic())
        elif f == "ambbin":
            while b"\x8f" in self.pending:
                rec, self.pending = self.pending.split(b"\x8f", 1)
                if ambbin_type(ambbin_unescape(rec[rec.rfind(b"\x8e"):])) == 0x24:
                    now = time.monotonic()
                    if self.clock_zero is None:
                        self.set_device_clock(now)
                    self.write(ambbin_time(self.device_ms(now)))
                    # the program asks for it as it starts the device and again as it starts
                    # the heat, two seconds later: the cars run from 3.5 s after the last request
                    base = self.clock_zero
                    self.start_heat(now, 3.5)
                    self.clock_zero = base
        elif f == "kyosho":
            if b"\x31\x04\x01\x34" in self.pending:
                self.pending = b""
                self.write(KYOSHO_ACK)
        else:
            self.pending = b""

    def start_heat(self, now, first_after=1.0):
        self.clock_zero = now
        self.started = now
        self.next_lap = {self.a.first + d: now + first_after + d * 0.4 for d in range(self.a.drivers)}
        self.count = {tx: 0 for tx in self.next_lap}
        self.held = []
        self.note("heat %.3f" % now)

    def send_passing(self, tx, ms):
        self.seq += 1
        f = self.a.family
        if f == "robilap":
            unit = robi_passing(tx, ms)
        elif f == "amb20":
            unit = amb20_passing(tx, ms, hits=12)
        elif f == "ambrc":
            unit = ambrc_passing(self.seq, tx, ms)
        elif f == "ambbin":
            unit = ambbin_passing(self.seq, tx, ms)
        elif f == "kyosho":
            unit = kyosho_record(tx)
        else:
            unit = giroz_record(tx)
        self.write(unit)
        self.note("pass %d %d %.3f" % (tx, ms, time.monotonic()))

    def run(self):
        a = self.a
        self.plug()
        next_alive = 0.0
        replugged = lost = doubtful_sent = False
        while True:
            data = self.read(0.005)
            if data:
                self.handle(data)
            now = time.monotonic()
            if now >= next_alive:
                next_alive = now + 2.0
                if a.family == "robilap":
                    self.write(robi_ident(4711))
                elif a.family == "ambbin" and self.conn is not None:
                    self.write(ambbin_status(1, not a.bad_status))
                elif a.family == "giroz" and self.master is not None:
                    self.write(giroz_alive())
                elif a.family == "kyosho" and self.opened_at is not None:
                    self.write(KYOSHO_ACK)
            if self.started is None:
                if a.family not in ("robilap", "ambrc", "ambbin") and self.opened_at is not None and \
                        now - self.opened_at >= a.start:
                    if self.clock_zero is None:
                        self.set_device_clock(now)
                    base = self.clock_zero
                    self.start_heat(now)
                    self.clock_zero = base
                continue
            if a.lose is not None and not lost and now - self.started >= a.lose:
                lost = True
                self.unplug()
                self.note("lost")
            if lost:
                continue
            if a.replug is not None and not replugged and now - self.started >= a.replug:
                replugged = True
                self.unplug()
                time.sleep(a.gap)
                # plugged in 0.2 s before a car passes; what fell due meanwhile was never seen
                now = time.monotonic()
                for tx in self.next_lap:
                    while self.next_lap[tx] < now + 0.2:
                        self.next_lap[tx] += (a.lap + (tx - a.first) % 16 * 370) / 1000.0
                self.held = []
                time.sleep(max(0.0, min(self.next_lap.values()) - 0.2 - time.monotonic()))
                self.plug()
                if a.new_clock:
                    self.clock_zero = time.monotonic()
                    self.note("new clock")
                continue
            if a.doubtful and not doubtful_sent and now - self.started >= 15.0:
                doubtful_sent = True
                self.send_passing(9999, self.device_ms(now) - 10000)
                self.next_lap[9999] = now + 6.0
                self.count[9999] = 0
            for tx, due in sorted(self.next_lap.items(), key=lambda item: item[1]):
                if due > now:
                    continue
                ms = self.device_ms(now) if a.family not in ("kyosho", "giroz") else int((now - self.started) * 1000)
                self.count[tx] += 1
                if a.out_of_order and self.count[tx] % 3 == 2:
                    self.held.append((now + 2.0, tx, ms))
                    print("held %d %d" % (tx, ms), flush=True)
                else:
                    self.send_passing(tx, ms)
                self.next_lap[tx] = due + (a.lap + (tx - a.first) % 16 * 370) / 1000.0
            for item in [h for h in self.held if h[0] <= now]:
                self.held.remove(item)
                self.send_passing(item[1], item[2])


def check(log, db, family):
    """Compares what LOG says was sent with table laps: one row per passing, in order, and every
    counted lap the difference of device times (Kyosho IC-Tag and GiroZ within 100 ms: their
    records carry no time)."""
    import sqlite3
    from collections import defaultdict
    sent = defaultdict(list)
    for line in open(log):
        p = line.split()
        if p and p[0] == "heat":
            # passings before the last clock reset were sent while no heat ran
            sent.clear()
        if p and p[0] == "end":
            break
        if p and p[0] == "pass":
            tx = int(p[1])
            key = "%08X" % tx if family == "kyosho" else "%02d" % (tx % 100) if family == "amb20" else str(tx)
            # AMB 20 records carry hundredths
            sent[key].append(int(p[2]) // 10 * 10 if family == "amb20" else int(p[2]))
    con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    rows = defaultdict(list)
    for tx, valid, l_time in con.execute("SELECT tx_nr, valid_lap, l_time FROM laps ORDER BY key"):
        rows[str(tx)].append((valid, l_time))
    slack = 100 if family in ("kyosho", "giroz") else 0
    problems = 0
    print("sent %d passings, %d rows, %d counted laps" % (sum(map(len, sent.values())),
                                                         sum(map(len, rows.values())),
                                                         sum(v for r in rows.values() for v, _ in r)))
    for tx in sorted(set(sent) | set(rows)):
        s, r = sent.get(tx, []), rows.get(tx, [])
        if len(s) != len(r):
            print("  %s: %d sent, %d rows" % (tx, len(s), len(r)))
            problems += 1
        # a counted lap runs from the car's last counted passing (or its first one)
        since = 0
        for i, (valid, l_time) in enumerate(r[:len(s)]):
            if not valid:
                # l_time 0: a doubtful time, uncounted; else the passing that started the car's clock
                if l_time == 0:
                    print("  %s row %d uncounted, doubtful (device time %d)" % (tx, i + 1, s[i]))
                else:
                    since = i
                continue
            if i:
                want = s[i] - s[since]
                if abs(l_time - want) > slack:
                    print("  %s row %d: lap %d ms, device gap %d ms (%+d)" % (tx, i + 1, l_time, want, l_time - want))
                    problems += 1
            since = i
    print("problems:", problems)
    return problems


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "check":
        sys.exit(1 if check(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else "") else 0)
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument("family", choices=["robilap", "amb20", "ambrc", "ambbin", "kyosho", "giroz"])
    ap.add_argument("link")
    ap.add_argument("log")
    ap.add_argument("--drivers", type=int, default=4)
    ap.add_argument("--lap", type=int, default=6000)
    ap.add_argument("--first", type=int, default=1001)
    ap.add_argument("--start", type=float, default=8.0)
    ap.add_argument("--out-of-order", action="store_true")
    ap.add_argument("--replug", type=float)
    ap.add_argument("--gap", type=float, default=1.0)
    ap.add_argument("--new-clock", action="store_true")
    ap.add_argument("--noise", type=int, default=0)
    ap.add_argument("--doubtful", action="store_true")
    ap.add_argument("--lose", type=float)
    ap.add_argument("--bad-status", action="store_true")
    device = Device(ap.parse_args())
    # a kill unplugs the device, so that no later program finds its name
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        device.run()
    except KeyboardInterrupt:
        pass
    finally:
        device.unplug()
        device.note("stopped")


if __name__ == "__main__":
    main()
