#!/usr/bin/env python3
"""Random device-fault scenarios against the running program.

Draws N scenarios from a seed: the device family and its interface (RobiLap, AMB 20, AMBrc, AMB
binary on a pseudo-terminal and over TCP, GiroZ, Kyosho IC-Tag), the cars and their lap times, and
faults with their moments and sizes (scripts/device_sim.py plays them). Each runs a fresh copy of a
built program folder under its own Xvfb, whose race window starts a heat by itself, against the
simulated device, several at once (-j). Then every passing sent is compared with table laps:
  - each passing of the heat one row; the car's first one uncounted, each later one a counted lap
  - the first passing's heat time and each lap within 15 ms of the truth on the device's clock
    (GiroZ, Kyosho IC-Tag: 50 ms of the moments the bytes reached the program), a lap or a heat
    time across a clock change the device did not tell of within 100 ms (plus the drift over it)
  - each row's total the sum of its laps; passings before the heat's start not counted into it
  - no transponder that was never sent; each pseudo-terminal held only by the program and the
    simulator (fuser), a terminal the device dropped by neither; a port that appeared (or that the
    program closed) held again within 8 s
A failing scenario is printed with the command that replays it and what failed, and its folder
is kept (the plan, the simulator's log, the program folder with its database and logs).

usage: scenario_trial.py [-n N] [--seed S] [-j J] [--bin DIR] [--out DIR] [--families LIST]
                         [--busy N] [--keep]
       scenario_trial.py --seed S --index I [...]      replays one scenario
       scenario_trial.py --check DIR                   checks a kept scenario's folder again
       scenario_trial.py --check DIR --show TX ...     its device's events, the cars' passings and rows
LIST: robilap,amb20,ambrc,ambbin,ambbin-tcp,giroz,kyosho. --busy N runs N CPU-bound processes
beside the trials (-j 6 --busy 24 gives a load of about 30 on 8 cores)."""
import argparse
import concurrent.futures
import datetime
import itertools
import json
import os
import random
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import threading
import time
from collections import Counter, defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from device_sim import PC_CLOCK, fault_kinds, reset_modes  # noqa: E402
from passing_trial import set_ini  # noqa: E402

COMBOS = ["robilap", "amb20", "ambrc", "ambbin", "ambbin-tcp", "giroz", "kyosho"]
SECTIONS = {"robilap": "RobiLap", "amb20": "AMB20", "ambrc": "AMBrc", "ambbin": "AMBrc3", "giroz": "GiroZ",
            "kyosho": "KyoshoICTag"}
# Expected seconds from the simulator's start to the program opening the port, and from there to
# the heat's start; the faults planned before the heat's start are placed by them.
OPEN_AFTER = 4.0
LEAD = 2.0
DEVICE_TOL, PC_TOL, CHANGE_TOL = 15, 50, 100
# A passing this close to the heat's start may fall on either side of it.
EDGE = 0.05
# How long the program may take to open a port that appeared (a retry turn and a start).
PORT_WAIT = 8.0
# At most this many passings without a row (or rows without a passing) are looked for one by one.
MAX_LEFT_OUT = 3


# the scenarios
def draw(seed, index, combos):
    rnd = random.Random(f"{seed}/{index}")
    combo = combos[(seed + index) % len(combos)]
    family = combo.split("-")[0]
    pc = family in PC_CLOCK
    duration = round(rnd.uniform(40, 90), 1)
    n = rnd.randint(4, 10)
    if family == "giroz":
        txs = rnd.sample(range(1, 25), n)
    elif family == "amb20":
        txs = rnd.sample(range(1, 100), n)
    elif family == "kyosho":
        txs = [rnd.randint(1, 2 ** 32 - 1) for _ in range(n)]
    elif family == "robilap":
        txs = rnd.sample(range(1000, 10_000_000), n)
    else:
        txs = rnd.sample(range(1_000_000, 10_000_000), n)
    cars = []
    for tx in txs:
        # PC-clock devices: laps long enough that a held passing still comes 3 s after the one before
        lap = rnd.uniform(5.6, 9.0) if pc else rnd.uniform(4.0, 9.0)
        t, moments = rnd.uniform(-LEAD - 1.0, 5.0), []
        while t < duration - 0.5:
            moments.append(round(t, 3))
            t += lap + rnd.uniform(-0.3, 0.3) if pc else lap + rnd.uniform(-0.4, 0.4)
        cars.append({"tx": tx, "at": moments})
    faults = []
    for _ in range(rnd.choices([0, 1, 2, 3], [10, 35, 35, 20])[0]):
        for _ in range(20):
            f = draw_fault(rnd, family, duration)
            if f and fits(f, faults, pc):
                faults.append(f)
                break
    modes = reset_modes(family)
    reset = {"mode": "answered", "delay": 0}
    if modes:
        mode = modes[0] if len(modes) == 1 or rnd.random() < 0.55 else rnd.choice(modes[1:])
        reset = {"mode": mode, "delay": round(rnd.uniform(0.3, 3.0), 2) if mode == "late" else 0}
    return {"family": family, "tcp": combo.endswith("-tcp"), "combo": combo, "duration": duration,
            "lead": LEAD, "open_after": OPEN_AFTER, "seed": rnd.randrange(1 << 30),
            "noise": 0 if rnd.random() < 0.5 else rnd.randint(1, 8),
            "drift": rnd.choice([-0.01, 0.01]) if not pc and rnd.random() < 0.35 else 0.0,
            "clock0": rnd.randrange(80_000_000 if family == "amb20" else 3_600_000), "reset": reset,
            "cars": cars, "faults": sorted(faults, key=lambda f: f["at"])}


def draw_clock(rnd):
    r = rnd.random()
    if r < 0.5:
        return {"from": "zero", "ms": 0}
    if r < 0.7:
        return {"from": "zero", "ms": rnd.randrange(1, 600_000)}
    return {"from": "old", "ms": rnd.randrange(-4000, 4000)}


def draw_fault(rnd, family, duration):
    pc = family in PC_CLOCK
    kind = rnd.choice(fault_kinds(family))
    # many at the heat's start and in its first seconds
    at = rnd.uniform(-LEAD - 1.0, 5.0) if rnd.random() < 0.45 else rnd.uniform(5.0, duration - 20)
    f = {"kind": kind, "at": round(at, 2)}
    if kind == "cut":
        f.update({"for": rnd.uniform(0.3, 12), "clock": draw_clock(rnd)})
    elif kind == "unplug":
        f.update({"for": rnd.uniform(1, 15), "clock": draw_clock(rnd),
                  "readable": rnd.uniform(1, 12) if rnd.random() < 0.3 else 0,
                  "late": rnd.uniform(1, 12) if rnd.random() < 0.25 else 0})
        if pc:
            # nobody could time what an adapter kept: what comes before the port is there is lost
            f.update({"late": 0, "keep": False})
    elif kind in ("hold", "stall"):
        f["for"] = rnd.uniform(0.3, 2.0) if pc else rnd.uniform(0.5, 8.0 if kind == "hold" else 6.0)
    elif kind == "disorder":
        f.update({"for": rnd.uniform(5, 20), "share": round(rnd.uniform(0.2, 0.6), 2),
                  "most": round(rnd.uniform(1, 5), 2)})
    elif kind == "slow":
        f.update({"for": rnd.uniform(3, 15), "delay": round(rnd.uniform(0.5, 4), 2)})
    for k in ("for", "readable", "late"):
        if k in f:
            f[k] = round(f[k], 2)
    return f if span(f)[1] <= duration - 12 else None


def span(f):
    return f["at"], f["at"] + f["for"] + f.get("readable", 0) + f.get("late", 0)


def fits(f, faults, pc):
    """Clock faults never overlap; on a PC-clock device no two faults do (a passing held twice
    could come within the dead time of the next)."""
    clock = ("cut", "unplug")
    for g in faults:
        if (pc or (f["kind"] in clock and g["kind"] in clock)) and \
                span(f)[0] < span(g)[1] + 3 and span(g)[0] < span(f)[1] + 3:
            return False
    return True


def describe(plan):
    parts = []
    for f in plan["faults"]:
        extra = "".join(f" {k}={f[k]}" for k in ("readable", "late", "share", "most", "delay") if f.get(k))
        if "clock" in f:
            c = f["clock"]
            extra += f" clock={'old%+d' % c['ms'] if c['from'] == 'old' else c['ms']}"
        parts.append(f"{f['kind']}@{f['at']}/{f['for']}{extra}")
    if plan["reset"]["mode"] != "answered":
        parts.append(f"reset {plan['reset']['mode']}" + (f" {plan['reset']['delay']}" if plan["reset"]["delay"]
                                                          else ""))
    if plan["drift"]:
        parts.append(f"drift {plan['drift']:+.0%}")
    if plan["noise"]:
        parts.append(f"noise {plan['noise']}")
    return f"{len(plan['cars'])} cars, {plan['duration']} s" + (": " + ", ".join(parts) if parts else "")


# one run
def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_xvfb(folder):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[write], stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(folder, "xvfb.out"), "w"))
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def run(name, plan, a):
    folder = os.path.join(a.out, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    prog = os.path.join(folder, "prog")
    shutil.copytree(a.bin, prog, symlinks=True)
    json.dump(plan, open(os.path.join(folder, "plan.json"), "w"), indent=1)
    family = plan["family"]
    keys = {"LogCommunication": "0"}
    sim = [sys.executable, os.path.join(HERE, "device_sim.py"), family, "--plan", os.path.join(folder, "plan.json"),
           "--log", os.path.join(folder, "device.jsonl"), "--pid-file", os.path.join(folder, "program.pid"),
           "--heat-db", os.path.join(prog, "Database/KVX_DB.db")]
    if plan["tcp"]:
        port = free_port()
        keys.update({"InterfaceType": "2", "COM-Interface": "0", "TCP/IP-Interface": "1", "Address": "127.0.0.1",
                     "Port": str(port)})
        sim += ["--tcp", str(port)]
    else:
        link = os.path.join(folder, "port")
        keys.update({"InterfaceType": "0", "ComPort": link, "COM-Interface": "1", "TCP/IP-Interface": "0"})
        sim += ["--link", link]
    set_ini(os.path.join(prog, "Config/Decoder/Decoder.ini"), SECTIONS[family], keys)
    xvfb, display = start_xvfb(folder)
    device = program = None
    ended = None
    try:
        device = subprocess.Popen(sim, stdout=open(os.path.join(folder, "device.out"), "w"), stderr=subprocess.STDOUT)
        # The program starts once the device's port is there (a busy machine starts Python slowly).
        log = os.path.join(folder, "device.jsonl")
        for _ in range(600):
            if device.poll() is not None or (os.path.exists(log) and any(
                    f'"kind": "{k}"' in open(log).read() for k in ("tty", "listen"))):
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        program = subprocess.Popen([os.path.join(prog, "quendra")], cwd=prog, env=env,
                                   stdout=open(os.path.join(folder, "program.out"), "w"), stderr=subprocess.STDOUT)
        open(os.path.join(folder, "program.pid"), "w").write(str(program.pid))
        try:
            device.wait(timeout=plan["duration"] + 240)
        except subprocess.TimeoutExpired:
            device.kill()
            device.wait()
        ended = program.poll()
    finally:
        for p in (device, program):
            if p and p.poll() is None:
                try:
                    os.kill(p.pid, signal.SIGCONT)
                    p.terminate()
                    p.wait(timeout=60)
                except (subprocess.TimeoutExpired, ProcessLookupError):
                    p.kill()
                    p.wait()
        xvfb.terminate()
        xvfb.wait()
    result = check(folder)
    if ended is not None:
        result["failures"].insert(0, ("program", f"the program ended during the heat (exit {ended})"))
    return result


# the check
def load(folder):
    plan = json.load(open(os.path.join(folder, "plan.json")))
    events = [json.loads(line) for line in open(os.path.join(folder, "device.jsonl"))]
    return plan, events


def show(folder, texts):
    """The device's events and, for each transponder, its passings beside its rows, for a look by
    hand."""
    plan, events = load(folder)
    start = next(e for e in events if e["kind"] == "start")
    db = sqlite3.connect(f"file:{os.path.join(folder, 'prog/Database/KVX_DB.db')}?mode=ro", uri=True)
    heat = db.execute("select starttime from heat_run order by key limit 1").fetchone()
    h = datetime.datetime.fromisoformat(heat[0]).timestamp() - start["wall"] if heat else 0.0
    print(f"times in s from the heat's start ({'started' if heat else 'no heat'})")
    for e in events:
        if e["kind"] not in ("passing", "unseen", "skipped", "holders"):
            rest = {k: v for k, v in e.items() if k not in ("kind", "at", "spec")}
            print(f"  {e['at'] - h:+9.3f} {e['kind']} {json.dumps(rest) if rest else ''}")
    for text in texts:
        print(f"tx {text}")
        for e in events:
            if e["kind"] in ("passing", "unseen") and e["text"] == text:
                dev = f"device {e['dev']} clock {e['epoch']}" if "dev" in e else ""
                sent = f"sent {e['wire'] - h:+.3f} ({e['how']})" if e["kind"] == "passing" else f"unseen: {e['why']}"
                print(f"  {e['id']:<14} passed {e['mom'] - h:+9.3f} {sent:<26} {dev}"
                      + (f" late {e['delay']} s" if "delay" in e else ""))
        for key, valid, lap, total in db.execute(
                "select key, valid_lap, l_time, l_time_abs from laps where tx_nr = ? order by key", (text,)):
            print(f"  row {key:<5} {'counted  ' if valid else 'uncounted'} lap {lap:>7} total {total:>7}")


def check(folder):
    plan, events = load(folder)
    family = plan["family"]
    pc = family in PC_CLOCK
    fails = []
    start = next(e for e in events if e["kind"] == "start")
    passings = [e for e in events if e["kind"] == "passing"]
    clocks = [e for e in events if e["kind"] == "clock"]
    rate = 1.0 + plan.get("drift", 0.0)
    stops = [e["at"] for e in events if e["kind"] == "SIGSTOP"]
    conts = [e["at"] for e in events if e["kind"] == "SIGCONT"]
    result = {"name": os.path.basename(folder), "folder": folder, "combo": plan["combo"], "plan": plan,
              "failures": fails, "sent": len(passings), "rows": 0}
    db_path = os.path.join(folder, "prog/Database/KVX_DB.db")
    db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
    heat = db.execute("select starttime from heat_run order by key limit 1").fetchone()
    if not heat:
        fails.append(("heat", "no heat started"))
        return result
    h = datetime.datetime.fromisoformat(heat[0]).timestamp() - start["wall"]
    rows = defaultdict(list)
    for tx, valid, lap, total in db.execute("select tx_nr, valid_lap, l_time, l_time_abs from laps order by key"):
        rows[str(tx)].append((valid, lap, total))
    result["rows"] = sum(len(r) for r in rows.values())

    def arrival(p):
        # a PC-clock passing is timed when the program reads it: not while it is stopped
        t = p["wire"]
        for s, c in zip(stops, conts):
            if s <= t < c:
                return c
        return t

    def told_between(a, b):
        """Clock changes in (a, b] that the device did not tell the moment of."""
        return [c for c in clocks if a < c["at"] <= b and not c["exact"]]

    by_car = defaultdict(list)
    for p in passings:
        p["t"] = arrival(p) if pc else p["mom"]
        by_car[p["text"]].append(p)
    for text, ps in sorted(by_car.items()):
        ps.sort(key=lambda p: p["t"])
        pre = [p for p in ps if p["t"] < h - EDGE]
        edge = [p for p in ps if abs(p["t"] - h) <= EDGE]
        post = [p for p in ps if p["t"] > h + EDGE]
        # a passing at the start itself may be taken on either side of it
        tries = [check_car(text, post, pre, rows.get(text, []), h, pc, rate, told_between)]
        for p in edge:
            tries.append(check_car(text, sorted(post + [p], key=lambda q: q["t"]), pre, rows.get(text, []), h, pc,
                                   rate, told_between))
        fails.extend(min(tries, key=len))
    # Passings are sent only while the program holds the port: a port left alone long after it
    # appeared (or after the program closed it) loses the heat's passings.
    opened = sorted(e["at"] for e in events if e["kind"] in ("tty", "closed"))
    unheld = []
    for u in events:
        if u["kind"] == "unseen" and u["why"] == "port closed" and u["mom"] > h + EDGE:
            since = max((t for t in opened if t <= u["mom"]), default=0.0)
            if u["mom"] - since > PORT_WAIT:
                unheld.append((u, since))
    if unheld:
        u, since = unheld[0]
        fails.append(("port", f"{len(unheld)} passings of the heat made while the program held no port: the port "
                              f"there from {since - h:+.1f} s, still not held at {u['mom'] - h:+.1f} s"))
    kept = [u for u in events if u["kind"] == "unseen" and u["why"] == "kept to the end" and u["mom"] > h + EDGE]
    if kept:
        fails.append(("port", f"{len(kept)} passings of the heat, from {kept[0]['mom'] - h:+.1f} s on, never read: "
                              f"the program did not open the port (or connect) again"))
    if not any(p["t"] > h + EDGE for p in passings):
        fails.append(("sent", "no passing of the heat reached the program"))
    for text in rows:
        if text not in by_car:
            fails.append(("unknown", f"tx {text}: {len(rows[text])} rows of a transponder never sent"))
    for e in events:
        if e["kind"] != "holders":
            continue
        others = [pid for pid in e["pids"] if pid not in (e["program"], e["device"])]
        if e["current"] and others:
            fails.append(("fuser", f"{e['path']} held by {others} besides the program and the simulator "
                                   f"(at {e['at'] - h:+.1f} s)"))
        elif not e["current"] and e["program"] in e["pids"]:
            fails.append(("fuser", f"{e['path']}, dropped by the device, still held by the program "
                                   f"(at {e['at'] - h:+.1f} s)"))
    return result


def check_car(text, post, pre, rows, h, pc, rate, told_between):
    """What went wrong with one car's passings: post those of the heat in their true order, pre
    those before it, rows its rows in table laps (valid, lap, total) in the order of their keys."""
    fails = []
    late_pre = [p for p in pre if p["wire"] >= h - 0.5]  # may arrive in the heat: an uncounted row or none

    def span(p):
        return (p.get("after", p["wire"]) - p["wire"]) * 1000 if p["t"] == p["wire"] else 0

    def truth(p):
        """The heat time (ms) it counts at, as the range that passes."""
        if pc:
            t = (p["t"] - h) * 1000
            return t, t - PC_TOL, t + PC_TOL + span(p)
        real = (p["t"] - h) * 1000
        changes = told_between(h, p["t"])
        # Where the program relates a drifting clock to the PC's (the heat's start, a clock change
        # the device did not tell of) is its own: the heat time passes on either scale.
        tol = CHANGE_TOL * len(changes) if changes else DEVICE_TOL
        lo, hi = sorted((real, real * rate))
        return real * rate, lo - tol, hi + tol

    def lap_truth(p, q):
        if pc:
            t = (q["t"] - p["t"]) * 1000
            return t, t - PC_TOL - span(p), t + PC_TOL + span(q)
        if q["epoch"] == p["epoch"]:
            t = q["dev"] - p["dev"]
            return t, t - DEVICE_TOL, t + DEVICE_TOL
        real = (q["t"] - p["t"]) * 1000
        if told_between(p["t"], q["t"]):
            lo, hi = sorted((real, real * rate))
            return real, lo - CHANGE_TOL, hi + CHANGE_TOL
        return real * rate, real * rate - DEVICE_TOL, real * rate + DEVICE_TOL

    def where(p):
        s = f"passing {p['id'].split('/')[1]} ({(p['t'] - h):+.3f} s"
        return s + (f", device {p['dev']} on clock {p['epoch']})" if not pc else ", at its arrival)")

    def off(value, expected):
        want, lo, hi = expected
        return None if lo <= value <= hi else f"{value} ms, expected {want:.0f} ({value - want:+.0f})"

    if not post:
        counted = [r for r in rows if r[0]]
        if counted:
            fails.append(("pre", f"tx {text}: {len(counted)} laps counted from passings before the heat's start"))
        if len(rows) > len(late_pre):
            fails.append(("rows", f"tx {text}: no passing in the heat, {len(rows)} rows"))
        return fails
    # Rows follow the passings in the order they arrived (or in their own order where the program
    # stored a late one only once it was decided). A passing with no row, or a row of no passing,
    # is found by leaving out the few that make the rest pair best.
    stored = post + late_pre
    short = len(stored) - len(rows)
    if not -MAX_LEFT_OUT <= short <= MAX_LEFT_OUT + len(late_pre):
        fails.append(("rows", f"tx {text}: {len(post)} passings in the heat"
                              + (f" (+{len(late_pre)} from before it, arriving late)" if late_pre else "")
                              + f", {len(rows)} rows"))
        return fails + match_by_time(text, post, rows, truth, lap_truth, where, off)
    best = None
    for order in (sorted(stored, key=lambda p: p["wire"]), sorted(stored, key=lambda p: p["t"])):
        for out in itertools.combinations(range(max(len(order), len(rows))), abs(short)):
            if short >= 0:
                if any(i >= len(order) for i in out):
                    continue
                kept = [p for i, p in enumerate(order) if i not in out]
                tried = [("lost", f"tx {text} {where(order[i])}: no row") for i in out if order[i] in post]
                row_of = dict(zip([p["id"] for p in kept], rows))
            else:
                if any(i >= len(rows) for i in out):
                    continue
                kept_rows = [r for i, r in enumerate(rows) if i not in out]
                tried = [("extra", f"tx {text}: row {i + 1} of {len(rows)} ({'counted' if rows[i][0] else 'uncounted'}"
                                   f", lap {rows[i][1]}, total {rows[i][2]}) of no passing") for i in out]
                row_of = dict(zip([p["id"] for p in order], kept_rows))
            tried += check_rows(text, post, late_pre, row_of, truth, lap_truth, where, off)
            if best is None or len(tried) < len(best):
                best = tried
    if any(k in ("lost", "extra") for k, _ in best):
        fails.append(("rows", f"tx {text}: {len(post)} passings in the heat"
                              + (f" (+{len(late_pre)} from before it, arriving late)" if late_pre else "")
                              + f", {len(rows)} rows"))
    return fails + best


def check_rows(text, post, late_pre, row_of, truth, lap_truth, where, off):
    fails = []
    post = [p for p in post if p["id"] in row_of]
    if not post:
        return fails
    first = post[0]
    for p in late_pre:
        if p["id"] not in row_of:
            continue
        valid, lap, total = row_of[p["id"]]
        if valid:
            fails.append(("pre", f"tx {text} {where(p)}: a passing before the heat's start counted"))
        elif (lap or total) and row_of[first["id"]][0]:
            fails.append(("pre", f"tx {text} {where(p)}: a passing before the heat's start taken as the car's "
                                 f"start in the heat (heat time {total} ms)"))
    valid, _, h0 = row_of[first["id"]]
    start_ok = not valid
    if valid:
        fails.append(("start", f"tx {text} {where(first)}: its first passing in the heat counted as a lap"))
    elif not h0 and not row_of[first["id"]][1]:
        start_ok = False
        fails.append(("start", f"tx {text} {where(first)}: its first passing in the heat stored without a time"))
    else:
        wrong = off(h0, truth(first))
        if wrong:
            start_ok = False
            fails.append(("heat time", f"tx {text} {where(first)}: heat time {wrong}"))
    total = 0
    for prev, p in zip(post, post[1:]):
        valid, lap, abs_total = row_of[p["id"]]
        if not valid:
            fails.append(("uncounted", f"tx {text} {where(p)}: stored uncounted (lap {lap}, total {abs_total})"))
            start_ok = False
            continue
        wrong = off(lap, lap_truth(prev, p))
        if wrong:
            fails.append(("lap", f"tx {text} {where(p)}: lap {wrong}"))
        total += lap
        if abs(abs_total - total) > 1:
            fails.append(("total", f"tx {text} {where(p)}: total {abs_total} ms, its laps add up to {total}"))
            total = abs_total
        # once the start is right, the laps' sum holds each later passing at its heat time
        want, lo, hi = truth(p)
        if start_ok and not lo - DEVICE_TOL <= h0 + abs_total <= hi + DEVICE_TOL:
            start_ok = False  # the first such passing tells; the later ones follow from it
            fails.append(("heat time", f"tx {text} {where(p)}: heat time {h0 + abs_total} ms, expected {want:.0f} "
                                       f"({h0 + abs_total - want:+.0f})"))
    return fails


def match_by_time(text, post, rows, truth, lap_truth, where, off):
    """Rows that do not pair with the passings one by one: each passing to the row nearest its heat
    time (the start row's total is its heat time, a later row's is counted from the start)."""
    fails = []
    timed = [r for r in rows if r[0] or r[1] or r[2]]
    starts = [r for r in timed if not r[0]]
    h0 = starts[0][2] if starts else 0
    at = {id(r): (r[2] if starts and r is starts[0] else h0 + r[2]) for r in timed}
    free = list(timed)
    prev = None
    for p in post:
        t = truth(p)[0]
        best = min(free, key=lambda r: abs(at[id(r)] - t), default=None)
        if best is None or abs(at[id(best)] - t) > 1500:
            fails.append(("lost", f"tx {text} {where(p)}: no row near its heat time"))
            continue
        free.remove(best)
        if prev is None:
            if best[0]:
                fails.append(("start", f"tx {text} {where(p)}: its first passing in the heat counted as a lap"))
        elif not best[0]:
            fails.append(("uncounted", f"tx {text} {where(p)}: stored uncounted (lap {best[1]}, total {best[2]})"))
        else:
            wrong = off(best[1], lap_truth(prev, p))
            if wrong:
                fails.append(("lap", f"tx {text} {where(p)}: lap {wrong}"))
        prev = p
    for r in free:
        fails.append(("extra", f"tx {text}: a row ({'counted' if r[0] else 'uncounted'}, lap {r[1]}, total {r[2]}) "
                               f"of no passing"))
    return fails


# the trial
def report(result, a, lock):
    plan = result["plan"]
    ok = not result["failures"]
    with lock:
        print(f"{'pass' if ok else 'FAIL'} {result['name']:>10} {plan['combo']:<10} {describe(plan)} "
              f"(sent {result['sent']}, rows {result['rows']})", flush=True)
        if not ok:
            seed, index = result["name"].split("-")
            print(f"    replay: {sys.argv[0]} --seed {seed} --index {index}"
                  + (f" --bin {a.bin}" if a.bin != DEFAULT_BIN else ""))
            for kind, text in result["failures"][:12]:
                print(f"    {kind}: {text}")
            if len(result["failures"]) > 12:
                print(f"    ... {len(result['failures']) - 12} more")
            print(f"    files: {result['folder']}", flush=True)


def one(seed, index, a, lock):
    name = f"{seed}-{index}"
    plan = draw(seed, index, a.combos)
    try:
        result = run(name, plan, a)
    except Exception as e:  # noqa: BLE001 - a runner fault is shown, not taken for the program's
        result = {"name": name, "folder": os.path.join(a.out, name), "combo": plan["combo"], "plan": plan,
                  "failures": [("runner", repr(e))], "sent": 0, "rows": 0}
    report(result, a, lock)
    if not result["failures"] and not a.keep:
        shutil.rmtree(result["folder"], ignore_errors=True)
    return result


def busy(n):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(n)]


def summary(results):
    by = defaultdict(list)
    for r in results:
        by[r["combo"]].append(r)
    print("\nfamily       passed failed  failures")
    for combo in COMBOS:
        rs = by.get(combo)
        if not rs:
            continue
        failed = [r for r in rs if r["failures"]]
        kinds = Counter(k for r in failed for k in {k for k, _ in r["failures"]})
        print(f"{combo:<12} {len(rs) - len(failed):>6} {len(failed):>6}  "
              + ", ".join(f"{k} {n}" for k, n in kinds.most_common()))
    total_failed = sum(1 for r in results if r["failures"])
    print(f"{len(results) - total_failed} passed, {total_failed} failed")


DEFAULT_BIN = os.path.normpath(os.path.join(HERE, "..", "build", "release", "bin"))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("-n", type=int, default=20)
    p.add_argument("--seed", type=int)
    p.add_argument("--index", type=int, action="append")
    p.add_argument("-j", type=int, default=4)
    p.add_argument("--bin", default=DEFAULT_BIN)
    p.add_argument("--out", default="/tmp/scenario_trial")
    p.add_argument("--families", default=",".join(COMBOS))
    p.add_argument("--busy", type=int, default=0)
    p.add_argument("--keep", action="store_true")
    p.add_argument("--check")
    p.add_argument("--show", nargs="+", default=[])
    a = p.parse_args()
    if a.check and a.show:
        show(a.check, a.show)
        return
    if a.check:
        result = check(a.check)
        report(result, a, threading.Lock())
        sys.exit(1 if result["failures"] else 0)
    a.combos = [c for c in a.families.split(",") if c]
    if any(c not in COMBOS for c in a.combos):
        p.error(f"families: {','.join(COMBOS)}")
    if a.seed is None:
        a.seed = random.randrange(1, 100000)
    indexes = a.index or list(range(a.n))
    os.makedirs(a.out, exist_ok=True)
    print(f"seed {a.seed}, {len(indexes)} scenarios, -j {a.j}" + (f", {a.busy} busy processes" if a.busy else ""),
          flush=True)
    spinners = busy(a.busy)
    lock = threading.Lock()
    try:
        with concurrent.futures.ThreadPoolExecutor(a.j) as pool:
            results = list(pool.map(lambda i: one(a.seed, i, a, lock), indexes))
    finally:
        for s in spinners:
            s.kill()
            s.wait()
    summary(results)
    sys.exit(1 if any(r["failures"] for r in results) else 0)


if __name__ == "__main__":
    main()
