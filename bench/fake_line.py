#!/usr/bin/env python3
"""A serial line for the start-up benchmark: a pseudo-terminal whose slave is reached through a
symlink. Mode "silent" never sends a byte; mode "chatter" sends a byte every 40 ms, so the line
never falls quiet. Runs until it is killed.
    bench/fake_line.py LINK silent|chatter
"""
import os
import sys
import time
import tty

link, mode = sys.argv[1], sys.argv[2]
master, slave = os.openpty()
tty.setraw(slave)
if os.path.lexists(link):
    os.remove(link)
os.symlink(os.ttyname(slave), link)
try:
    while True:
        if mode == "chatter":
            os.write(master, b"\x07")
        time.sleep(0.04)
finally:
    os.remove(link)
