#!/usr/bin/python3
# A screen reader's ear on the accessibility bus: registers for the events a reader such as
# Orca listens to and, like a reader, asks each event's source for its name. Counts what it
# hears, by kind, and writes the counts to the file given as its argument when it is ended
# (SIGTERM): the total on the first line.
import collections
import signal
import sys

import pyatspi

heard = collections.Counter()


def on_event(event):
    try:
        heard[f"{event.type} ({event.source.getRoleName()})"] += 1
    except Exception:
        heard[str(event.type)] += 1
    try:
        event.source.name  # a reader asks what changed: one round trip to the program
    except Exception:
        pass


def stop(*_):
    with open(sys.argv[1], "w") as out:
        out.write(f"{sum(heard.values())}\n")
        for kind, n in heard.most_common():
            out.write(f"  {n} {kind}\n")
    pyatspi.Registry.stop()


signal.signal(signal.SIGTERM, stop)
pyatspi.Registry.registerEventListener(
    on_event, "object:property-change", "object:text-changed", "object:children-changed",
    "object:state-changed", "object:visible-data-changed", "focus:", "window:")
# Ready: the program started after this line is seen has a listener from its first frame.
with open(sys.argv[1], "w") as out:
    out.write("listening\n")
pyatspi.Registry.start()
