"""Reads pixels straight from the X server (a full screenshot with ImageMagick can
take longer than a blink period on a busy machine)."""
import ctypes

_x = ctypes.cdll.LoadLibrary("libX11.so.6")
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XGetImage.restype = ctypes.c_void_p
_x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x.XGetPixel.restype = ctypes.c_ulong
_x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
_x.XDestroyImage.argtypes = [ctypes.c_void_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF


class Screen:
    def __init__(self):
        self.display = _x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the display")
        self.root = _x.XDefaultRootWindow(self.display)

    def pixels(self, points):
        """(r, g, b) of each (x, y) on the screen, read at nearly the same moment."""
        out = []
        for x, y in points:
            img = _x.XGetImage(self.display, self.root, x, y, 1, 1, _ALL_PLANES, _Z_PIXMAP)
            v = _x.XGetPixel(img, 0, 0)
            _x.XDestroyImage(img)
            out.append(((v >> 16) & 255, (v >> 8) & 255, v & 255))
        return out

    def close(self):
        _x.XCloseDisplay(self.display)


def region(screen, x, y, w, h):
    """Rows of (r, g, b) of a rectangle, from one image."""
    img = _x.XGetImage(screen.display, screen.root, x, y, w, h, _ALL_PLANES, _Z_PIXMAP)
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            v = _x.XGetPixel(img, i, j)
            row.append(((v >> 16) & 255, (v >> 8) & 255, v & 255))
        rows.append(row)
    _x.XDestroyImage(img)
    return rows
