#!/usr/bin/env python3
"""Hostile peers for scripts/soak.sh: what another local user or a bad peer can do to Pixelune.

  hostile.py slow-server ROOT DELAY_MS   a media player bridge answering every message late,
                                         serving "Winamp v1.x" in ROOT/windows
  hostile.py late-session PTS            a session that takes the display's pseudo-terminal
                                         as its controlling terminal, until killed
  hostile.py plant PATH                  a world-writable file with false sensor values
"""
import fcntl
import os
import selectors
import signal
import socket
import struct
import sys
import termios
import time

GREETING = b"PXW1"  # window_message_wire.h
REQUEST_SIZE = 20
USER_MESSAGE = 1024


def slow_server(root, delay_ms):
    windows = os.path.join(root, "windows")
    for d in (root, windows):
        os.makedirs(d, mode=0o700, exist_ok=True)
        os.chmod(d, 0o700)
    path = os.path.join(windows, "Winamp v1.x")
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    os.chmod(path, 0o600)
    listener.listen(16)
    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ)
    pending = {}
    while True:
        for key, _ in sel.select():
            if key.fileobj is listener:
                conn, _ = listener.accept()
                conn.sendall(GREETING)
                pending[conn] = b""
                sel.register(conn, selectors.EVENT_READ)
                continue
            conn = key.fileobj
            data = conn.recv(512)
            if not data:
                sel.unregister(conn)
                pending.pop(conn, None)
                conn.close()
                continue
            pending[conn] += data
            while len(pending[conn]) >= REQUEST_SIZE:
                message, _, lparam = struct.unpack("<Iqq", pending[conn][:REQUEST_SIZE])
                pending[conn] = pending[conn][REQUEST_SIZE:]
                time.sleep(delay_ms / 1000.0)
                answer = 1 if message == USER_MESSAGE else 0
                try:
                    conn.sendall(struct.pack("<i", answer if lparam != 105 else 61000))
                except OSError:
                    break


def late_session(pts):
    fd = os.open(pts, os.O_RDWR | os.O_NOCTTY)
    os.setsid()  # started in the background of a script: not a group leader
    fcntl.ioctl(fd, termios.TIOCSCTTY, 0)
    signal.pause()


def plant(path):
    fd = os.open(path, os.O_CREAT | os.O_WRONLY | os.O_TRUNC, 0o666)
    os.fchmod(fd, 0o666)
    # 99 degrees in every slot, the rest zeros: values nobody measured.
    os.write(fd, struct.pack("<10i", *([99] * 10)) + bytes(160))
    os.close(fd)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "slow-server":
        slow_server(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "late-session":
        late_session(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "plant":
        plant(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
