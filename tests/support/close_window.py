#!/usr/bin/env python3
"""Asks an X window to close the way a window manager's close button does: a WM_DELETE_WINDOW
message, which GTK turns into the window's delete-event. The test display has no window manager,
and xdotool can only destroy a window or kill its client.

usage: close_window.py WINDOW_ID   (decimal, as xdotool prints it)
"""
import ctypes
import sys

from x11_client import NO_EVENT_MASK, open_x11, protocol_message


def main() -> int:
    window = int(sys.argv[1])
    x11 = open_x11()
    display = x11.XOpenDisplay(None)
    if not display:
        print("close_window.py: cannot open the display", file=sys.stderr)
        return 1
    event = protocol_message(x11, display, window, b"WM_DELETE_WINDOW", 0)  # CurrentTime
    sent = x11.XSendEvent(display, window, 0, NO_EVENT_MASK, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return 0 if sent else 1


if __name__ == "__main__":
    sys.exit(main())
