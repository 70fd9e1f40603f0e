#!/usr/bin/env python3
"""One trial of the running program against scripts/device_sim.py: a fresh copy of a built program
folder, its decoder pointed at the simulated device, the program under Xvfb (its race window starts
a heat by itself), the device's line events, then every passing sent compared with table laps:
each passing one row, the first of a car uncounted, every counted lap the difference of the
device times (exact), a lap across a clock change the real gap within 100 ms.

usage: passing_trial.py NAME FAMILY [--bin DIR] [--out DIR] [--watchdog 0|1] [--tcp] -- DEVICE_ARGS...
       passing_trial.py --check NAME [--out DIR]
FAMILY is robilap, amb20, ambrc or ambbin; DEVICE_ARGS go to device_sim.py."""
import argparse
import datetime
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SECTIONS = {"robilap": "RobiLap", "amb20": "AMB20", "ambrc": "AMBrc", "ambbin": "AMBrc3"}


def set_ini(path, section, keys):
    """Makes section the only active decoder and sets keys in it."""
    out, current, seen = [], None, set()

    def add_missing():
        at = len(out)
        while at > 0 and out[at - 1].strip() == "":
            at -= 1
        out[at:at] = [f"{k}={v}" for k, v in keys.items() if k not in seen]

    for line in open(path, encoding="latin-1").read().split("\n"):
        m = re.match(r"\[(.*)\]", line.strip())
        if m:
            if current == section:
                add_missing()
            current, seen = m.group(1), set()
        elif "=" in line and current is not None:
            k = line.split("=", 1)[0]
            if k == "Active":
                line = "Active=" + ("1" if current == section else "0")
            if current == section and k in keys:
                line = f"{k}={keys[k]}"
                seen.add(k)
        out.append(line)
    if current == section:
        add_missing()
    open(path, "w", encoding="latin-1").write("\n".join(out))


def program_pid(exe):
    for _ in range(200):
        r = subprocess.run(["pgrep", "-f", "-x", exe], capture_output=True, text=True)
        if r.stdout.strip():
            return int(r.stdout.split()[0])
        time.sleep(0.1)
    raise SystemExit("the program did not start")


def wait_heat(db_path):
    for _ in range(1200):
        try:
            db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
            if db.execute("select count(*) from heat_run").fetchone()[0]:
                return
        except sqlite3.Error:
            pass
        time.sleep(0.1)
    raise SystemExit("the program's heat did not start")


def run(a, device_args):
    prog = os.path.join(a.out, f"prog_{a.name}")
    shutil.rmtree(prog, ignore_errors=True)
    shutil.copytree(a.bin, prog, symlinks=True)
    link = os.path.join(a.out, f"dev_{a.name}")
    log = os.path.join(a.out, f"{a.name}.jsonl")
    if os.path.exists(log):
        os.remove(log)
    keys = {"WatchDog": a.watchdog, "LogCommunication": "0"}
    if a.tcp:
        port = 41000 + sum(map(ord, a.name)) % 2000
        keys.update({"InterfaceType": "2", "COM-Interface": "0", "TCP/IP-Interface": "1",
                     "Address": "127.0.0.1", "Port": str(port)})
        device_args = ["--tcp", str(port)] + device_args
    else:
        keys.update({"InterfaceType": "0", "ComPort": link, "COM-Interface": "1", "TCP/IP-Interface": "0"})
        device_args = ["--link", link] + device_args
    set_ini(os.path.join(prog, "Config/Decoder/Decoder.ini"), SECTIONS[a.family], keys)
    pid_file = os.path.join(a.out, f"{a.name}.pid")
    go_file = os.path.join(a.out, f"{a.name}.go")
    if os.path.exists(go_file):
        os.remove(go_file)
    device = subprocess.Popen([sys.executable, os.path.join(HERE, "device_sim.py"), a.family, "--log", log,
                               "--pid-file", pid_file, "--go-file", go_file] + device_args)
    time.sleep(0.5)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", QT_QPA_PLATFORM="xcb")
    exe = os.path.join(prog, "quendra")
    wrapper = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", exe], env=env,
                               stdout=open(os.path.join(a.out, f"{a.name}.out"), "w"), stderr=subprocess.STDOUT)
    pid = program_pid(exe)
    open(pid_file, "w").write(str(pid))
    try:
        # The passings start once the program's heat runs (a busy machine starts it late).
        wait_heat(os.path.join(prog, "Database/KVX_DB.db"))
        open(go_file, "w").close()
        # Another program whose device vanished may have taken this pseudo-terminal: show who holds it.
        time.sleep(12)
        tty = [json.loads(ln) for ln in open(log) if '"tty"' in ln] if not a.tcp and os.path.exists(log) else []
        if tty:
            holders = subprocess.run(["fuser", tty[-1]["path"]], capture_output=True, text=True).stdout.split()
            print(f"  {tty[-1]['path']} held by {holders} (program {pid}, device {device.pid})")
        device.wait()
        time.sleep(1.0)
    finally:
        os.kill(pid, signal.SIGTERM)
        try:
            wrapper.wait(timeout=60)
        except subprocess.TimeoutExpired:
            os.kill(pid, signal.SIGKILL)
            wrapper.wait()
    check(a.name, a.out)


def check(name, out):
    prog = os.path.join(out, f"prog_{name}")
    sent, events, holders = {}, [], []
    start_wall = None
    for line in open(os.path.join(out, f"{name}.jsonl")):
        e = json.loads(line)
        if e["kind"] == "start":
            start_wall = e["wall"]
        elif e["kind"] == "passing":
            sent.setdefault(str(e["tx"]), []).append(e)
        elif e["kind"] == "holders":
            holders.append(e)
        elif e["kind"] not in ("time-request", "passings-start", "tty"):
            events.append(e)
    db = sqlite3.connect(f"file:{prog}/Database/KVX_DB.db?mode=ro", uri=True)
    rows = {}
    for tx, valid, lap, total in db.execute("select tx_nr, valid_lap, l_time, l_time_abs from laps order by key"):
        rows.setdefault(str(tx), []).append((valid, lap, total))
    # Each car's first passing: its heat time against the moment it passed, from the heat's start.
    zero_off = []
    heat = db.execute("select starttime from heat_run order by key desc limit 1").fetchone()
    if heat and start_wall is not None:
        heat_start = datetime.datetime.fromisoformat(heat[0]).timestamp()
        for tx, passings in sent.items():
            if rows.get(tx):
                zero_off.append(rows[tx][0][2] - round((start_wall + passings[0]["mom"] - heat_start) * 1000))
    n_sent = sum(len(v) for v in sent.values())
    n_rows = sum(len(v) for v in rows.values())
    wrong = uncounted = laps = across = 0
    notes = []
    for tx, passings in sent.items():
        r = rows.get(tx, [])
        if len(r) != len(passings):
            notes.append(f"tx {tx}: {len(passings)} sent, {len(r)} rows")
        prev, total = None, 0
        for k in range(min(len(r), len(passings))):
            p = passings[k]
            valid, lap, lap_total = r[k]
            if prev is None:
                if valid:
                    wrong += 1
                    notes.append(f"tx {tx}: first passing counted")
                if not p["bad"]:
                    prev = p
                continue
            laps += 1
            if p["bad"]:
                if valid:
                    wrong += 1
                    notes.append(f"tx {tx} passing {k}: a bad frame counted")
                continue
            if not valid:
                uncounted += 1
                notes.append(f"tx {tx} passing {k}: uncounted (dev {p['dev']})")
                prev = p
                continue
            if p["epoch"] == prev["epoch"]:
                ok = lap == p["dev"] - prev["dev"]
            else:
                across += 1
                real = round((p["mom"] - prev["mom"]) * 1000)
                ok = abs(lap - real) <= 100
                notes.append(f"tx {tx} passing {k}: across a clock change lap {lap}, real {real}")
            total += lap
            if not ok or lap_total != total:
                wrong += 1
                notes.append(f"tx {tx} passing {k}: lap {lap} total {lap_total}, device {p['dev'] - prev['dev']} / {total}")
            prev = p
    unknown = [tx for tx in rows if tx not in sent]
    print(f"{name}: sent {n_sent}, rows {n_rows}, laps {laps}, wrong {wrong}, uncounted {uncounted}, "
          f"across a change {across}, unknown tx {unknown}")
    if zero_off:
        print(f"  first passings' heat times minus the real ones: {min(zero_off)}..{max(zero_off)} ms")
    print("  events:", ", ".join(f"{e['kind']}@{e['at']}" for e in events))
    for h in holders:
        print(f"  {h['path']} held by {h['pids']} at the end")
    for n in notes[:14]:
        print("  ", n)
    output = open(os.path.join(out, f"{name}.out")).read()
    for pattern in ("ERROR: AddressSanitizer", "runtime error"):
        if pattern in output:
            print("  !!", pattern)


def main():
    argv = sys.argv[1:]
    device_args = []
    if "--" in argv:
        at = argv.index("--")
        argv, device_args = argv[:at], argv[at + 1:]
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--check", action="store_true")
    p.add_argument("name")
    p.add_argument("family", nargs="?", choices=list(SECTIONS))
    p.add_argument("--bin", default=os.path.join(HERE, "..", "build", "release", "bin"))
    p.add_argument("--out", default="/tmp/passing_trial")
    p.add_argument("--watchdog", default="1")
    p.add_argument("--tcp", action="store_true")
    a = p.parse_args(argv)
    os.makedirs(a.out, exist_ok=True)
    if a.check:
        check(a.name, a.out)
    else:
        run(a, device_args)


if __name__ == "__main__":
    main()
