#!/usr/bin/python3
"""Exit 0 when the X display has a system tray (an owner of _NET_SYSTEM_TRAY_S0)."""
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(2)
atom = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)
sys.exit(0 if x11.XGetSelectionOwner(display, atom) else 1)
