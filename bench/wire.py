#!/usr/bin/env python3
"""wire.py LINK COUNTFILE: a pseudo-terminal standing in for a serial display.

LINK is made a link to its device; every byte written there is counted, and the running
total is written to COUNTFILE twice a second. Ends on SIGTERM or SIGINT, removing LINK.
"""
import os
import pty
import select
import signal
import sys
import time

link, count_file = sys.argv[1], sys.argv[2]
master, slave = pty.openpty()  # the slave stays open here, so a peer closing it is no hang-up
temp = link + ".new"
if os.path.lexists(temp):
    os.unlink(temp)
os.symlink(os.ttyname(slave), temp)
os.rename(temp, link)

running = True


def stop(*_):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
total, last_write = 0, 0.0
while running:
    try:
        ready, _, _ = select.select([master], [], [], 0.5)
    except InterruptedError:
        continue
    if ready:
        try:
            total += len(os.read(master, 65536))
        except OSError:
            time.sleep(0.05)
    now = time.monotonic()
    if now - last_write >= 0.5 or not running:
        with open(count_file + ".tmp", "w") as f:
            f.write(f"{total}\n")
        os.replace(count_file + ".tmp", count_file)
        last_write = now
with open(count_file, "w") as f:
    f.write(f"{total}\n")
if os.path.islink(link) and os.readlink(link) == os.ttyname(slave):
    os.unlink(link)
