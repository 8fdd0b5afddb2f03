#!/usr/bin/env python3
"""Pings an X window the way a window manager checks that an application still answers: a
_NET_WM_PING message every INTERVAL_MS for SECONDS, each answered by the application's main loop
with the same message sent back to the root window. Prints one JSON line: the number of pings,
the slowest answer in milliseconds and the number never answered.

usage: window_ping.py WINDOW_ID SECONDS INTERVAL_MS   (WINDOW_ID decimal, as xdotool prints it)
"""
import ctypes
import json
import select
import sys
import time

from x11_client import CLIENT_MESSAGE, NO_EVENT_MASK, SUBSTRUCTURE_NOTIFY_MASK, Event, open_x11, protocol_message

# A ping still unanswered this long after it was sent counts as lost.
GIVE_UP_SECONDS = 5.0


def main() -> int:
    window, seconds, interval = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]) / 1000
    x11 = open_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        print("window_ping.py: cannot open the display", file=sys.stderr)
        return 1
    root = x11.XDefaultRootWindow(display)
    # The answer goes to the root window for whoever watches its children's structure.
    x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    ping = x11.XInternAtom(display, b"_NET_WM_PING", 0)
    connection = x11.XConnectionNumber(display)

    sent = {}  # stamp -> time sent
    worst = 0.0
    pings = 0
    start = time.monotonic()
    next_ping = start
    stamp = 1
    while True:
        now = time.monotonic()
        if now >= next_ping and now - start < seconds:
            event = protocol_message(x11, display, window, b"_NET_WM_PING", stamp, window)
            x11.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(event))
            x11.XFlush(display)
            sent[stamp] = now
            stamp += 1
            pings += 1
            next_ping += interval
        while x11.XPending(display):
            event = Event()
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == CLIENT_MESSAGE and event.client.data[0] == ping:
                at = sent.pop(event.client.data[1], None)
                if at is not None:
                    worst = max(worst, time.monotonic() - at)
        now = time.monotonic()
        overdue = [s for s, at in sent.items() if now - at > GIVE_UP_SECONDS]
        if now - start >= seconds and (not sent or len(overdue) == len(sent)):
            break
        # Time waited without an answer counts too, so a ping lost for good is not the fastest.
        worst = max([worst] + [now - at for at in sent.values()])
        select.select([connection], [], [], max(0.0, min(interval, next_ping - now)))
    x11.XCloseDisplay(display)
    print(json.dumps({"pings": pings, "worstMs": round(worst * 1000, 1), "unanswered": len(sent)}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
