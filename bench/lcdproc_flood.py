#!/usr/bin/env python3
"""lcdproc_flood.py PORT COUNTFILE: an LCDproc client keeping the server busy.

Its one screen is hidden, so it never takes a turn on the display, and it sets that screen's
widget as fast as the server answers, in batches so that the answers never pile up. The
number of commands answered is written to COUNTFILE at the end (SIGTERM or SIGINT).
"""
import signal
import socket
import sys

port, count_file = int(sys.argv[1]), sys.argv[2]
BATCH = 50
running = True


def stop(*_):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)

conn = socket.create_connection(("127.0.0.1", port), timeout=5)
conn.settimeout(None)
pending = b""


def answers(n):
    """Reads until n answer lines came (listen/ignore notices are not answers)."""
    global pending
    got = 0
    while got < n and running:
        try:
            chunk = conn.recv(65536)
        except InterruptedError:
            continue
        if not chunk:
            return False
        pending += chunk
        *lines, pending = pending.split(b"\n")
        got += sum(1 for line in lines if line.startswith((b"success", b"huh", b"connect")))
    return True


conn.sendall(b"hello\n")
answers(1)
for command in (b"screen_add flood", b"screen_set flood -priority hidden",
                b"widget_add flood w string"):
    conn.sendall(command + b"\n")
    answers(1)
done = 0
while running:
    batch = b"".join(b"widget_set flood w 1 1 \"%d\"\n" % (done + i) for i in range(BATCH))
    try:
        conn.sendall(batch)
    except InterruptedError:
        continue
    except OSError:
        break
    if not answers(BATCH):
        break
    done += BATCH
with open(count_file, "w") as out:
    out.write(f"{done}\n")
