#!/usr/bin/env python3
"""Reads the virtual X server's screen and gives it real X input, for the end-to-end runs.

Usage: e2e_screen.py COMMAND [ARGUMENTS]  (DISPLAY names the server; E2E_OUT the folder where
a missed page's screenshot is kept)
  shot FILE.png                 the screen as a PNG file
  is PAGE                       exit 0 when the page is on the screen, 1 when not
  wait PAGE LIMIT [ACTION...] [then PAGE LIMIT [ACTION...]]...
                                waits up to LIMIT s until PAGE is on the screen in two readings
                                in a row; while it is not, the actions are done again every
                                RETRY s (--retry, 8 by default), each time held longer, once
                                the game has drawn FRAMES frames since (--frames, 2 by default)
  do ACTION...                  the actions once
  type BOX TEXT                 types the text into the dialog's text box BOX (e.g. token-box)
                                that takes input, checked on the screen by typing it twice
  pixel PLACE                   "r g b" at a named place
  drag FROM TO                  mouse button 1 pressed on FROM, moved to TO and released
  play SECONDS                  plays a game by what the screen shows (e2e_player.py): keeps
                                the rock on the floor for SECONDS s of the game's time, then
                                lets it fall into a hole (E2E_GAME_PID names the game's process,
                                which the player holds while it reads the screen)
  boxes-grey [BOX...]           checks that the menu boxes are grey 0.05 on the page, once
                                their colours have settled (a page fades in)
Actions: click:PLACE, move:PLACE, key:KEYSYM, type:TEXT, drag:FROM:TO, sleep:SECONDS. Places
are named menu objects (see places()) or "x,y" in pixels.

Everything is placed as the menu places it: in units of the window's height h (the window fills
the screen and is wider than high), from the window's middle or from one of its edges.
"""
import ctypes
import math
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import xwd2png  # noqa: E402  (the PNG writer)


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
        ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
    ]


class Screen:
    """One reading of the whole screen; pixel (x, y) gives (r, g, b) in 0..255."""

    _display = None

    def __init__(self):
        xlib = Screen._library()
        if Screen._display is None:
            Screen._display = xlib.XOpenDisplay(None)
            if not Screen._display:
                raise SystemExit("e2e_screen: cannot open display %s" % os.environ.get("DISPLAY"))
        display = Screen._display
        screen = xlib.XDefaultScreen(display)
        self.width = xlib.XDisplayWidth(display, screen)
        self.height = xlib.XDisplayHeight(display, screen)
        root = xlib.XRootWindow(display, screen)
        image = xlib.XGetImage(display, root, 0, 0, self.width, self.height, ctypes.c_ulong(0xFFFFFFFF), 2)
        if not image:
            raise SystemExit("e2e_screen: the screen could not be read")
        contents = image.contents
        if contents.bits_per_pixel != 32 or contents.red_mask != 0xFF0000 or contents.blue_mask != 0xFF:
            raise SystemExit("e2e_screen: only 24-bit screens of 32-bit pixels are read")
        self.stride = contents.bytes_per_line
        self.data = ctypes.string_at(contents.data, self.stride * self.height)
        contents.destroy_image(image)

    @classmethod
    def from_xwd(cls, path):
        """A reading kept earlier as an X window dump (xwd -root), to be read at leisure."""
        with open(path, "rb") as file:
            width, height, rows = xwd2png.read_xwd(file.read())
        screen = cls.__new__(cls)
        screen.width, screen.height, screen.stride = width, height, width * 4
        data = bytearray(width * 4 * height)
        for y, row in enumerate(rows):
            start = y * width * 4
            data[start + 2:start + width * 4:4] = row[0::3]
            data[start + 1:start + width * 4:4] = row[1::3]
            data[start:start + width * 4:4] = row[2::3]
        screen.data = bytes(data)
        return screen

    @staticmethod
    def _library():
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultScreen.argtypes = [ctypes.c_void_p]
        xlib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XRootWindow.restype = ctypes.c_ulong
        xlib.XGetImage.restype = ctypes.POINTER(XImage)
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        return xlib

    def pixel(self, x, y):
        x = min(max(int(x), 0), self.width - 1)
        y = min(max(int(y), 0), self.height - 1)
        offset = y * self.stride + x * 4
        return self.data[offset + 2], self.data[offset + 1], self.data[offset]

    def mean(self, x0, y0, x1, y1):
        """The mean colour of the pixels in [x0, x1) x [y0, y1)."""
        total = [0, 0, 0]
        count = 0
        for y in range(int(y0), int(y1)):
            for x in range(int(x0), int(x1)):
                for c, value in enumerate(self.pixel(x, y)):
                    total[c] += value
                count += 1
        return tuple(value / max(count, 1) for value in total)

    def save(self, path):
        rows = []
        for y in range(self.height):
            line = self.data[y * self.stride:y * self.stride + self.width * 4]
            row = bytearray(self.width * 3)
            row[0::3] = line[2::4]
            row[1::3] = line[1::4]
            row[2::3] = line[0::4]
            rows.append(bytes(row))
        xwd2png.write_png(path, self.width, self.height, rows)


# ---- Where the menu draws its objects --------------------------------------------------------

def places(width, height):
    """Pixel points of the menu's objects on a width x height window (y down)."""
    h = float(height)
    middle_x, middle_y = width / 2.0, height / 2.0
    right_box_width = min(width / h - 0.83, 0.74)

    def from_middle(x, y):
        return middle_x + x * h, middle_y - y * h

    def from_left(x, y):
        return x * h, middle_y - y * h

    def from_right(x, y):
        return width + x * h, middle_y - y * h

    points = {
        # The right box's buttons end 0.06 h left of the right edge; 0.09 h is right of the captions.
        "upper": from_right(-0.09, -0.092),
        "lower": from_right(-0.09, -0.222),
        "upper-caption": from_right(-0.06 - (right_box_width - 0.06) / 2, -0.092),
        "side-score": from_left(0.08, 0.24),
        "side-time": from_left(0.08, 0.12),
        "side-trophy": from_left(0.08, -0.12),
        "side-config": from_left(0.08, -0.24),
        "question-ok": from_middle(-0.2, -0.08),
        "question-cancel": from_middle(0.2, -0.08),
        # A click low in the middle hits nothing of the intro or the title page.
        "skip": (middle_x, height * 0.91),
        "low": from_left(0.29, 0.15),
        "mid": from_left(0.46, 0.15),
        "high": from_left(0.63, 0.15),
        "options-login": from_left(0.6675, -0.221),
        # The login dialog's box is 0.62 x 0.37 at (0, 0.25) from the middle.
        "dialog-ok": from_middle(0.3675, 0.3775),
        "dialog-cancel": from_middle(0.3675, 0.1225),
        "dialog-login": from_middle(0.2075, 0.157),
        "guest-name": from_middle(0.1, 0.27),
        "user-name": from_middle(0.1, 0.27),
        "token": from_middle(0.1, 0.20),
    }
    # The volume slider: its handle runs 0.46 +- 0.2325 h from the left edge at y -0.04.
    for tenth in range(11):
        points["volume-%d" % tenth] = from_left(0.46 + (tenth / 10.0 - 0.5) * 0.465, -0.04)
    # The trophy wall: trophy k in column k mod 5 and row k div 5.
    for k in range(15):
        column, row = k % 5, k // 5
        points["trophy-%d" % k] = from_left(0.46 + 0.105 * (column - 2), -0.075 - 0.105 * (row - 2))
    # The boxes, as (left, top, right, bottom) rectangles.
    points["left-box"] = (0.15 * h, middle_y - 0.31 * h, 0.77 * h, middle_y + 0.31 * h)
    points["right-box"] = (width - (0.03 + right_box_width) * h, middle_y - 0.31 * h, width - 0.03 * h, middle_y + 0.31 * h)
    points["login-box"] = (middle_x - 0.31 * h, middle_y - 0.435 * h, middle_x + 0.31 * h, middle_y - 0.065 * h)
    # The dialog's text boxes: 0.05 high, 0.35 wide (the guest's 0.435), their right edges 0.27
    # right of the middle.
    for name, y, width in (("user-name-box", 0.27, 0.35), ("token-box", 0.20, 0.35), ("guest-name-box", 0.27, 0.435)):
        points[name] = (middle_x + (0.27 - width) * h, middle_y - (y + 0.025) * h, middle_x + 0.27 * h, middle_y - (y - 0.025) * h)
    return points


def place(screen, name):
    if "," in name:
        x, y = name.split(",")
        return float(x), float(y)
    return places(screen.width, screen.height)[name]


# ---- Colours ---------------------------------------------------------------------------------

def is_blue(p):
    r, g, b = p
    return b >= 140 and g >= 90 and r < 90


def is_red(p):
    r, g, b = p
    return r >= 130 and g < 110 and b < 110


def is_purple(p):
    r, g, b = p
    return b >= 140 and r >= 90 and r < b and g < r


def is_orange(p):
    """SUBMIT lit; dimmed, it takes the colour of the box under it."""
    r, g, b = p
    return r >= 120 and 0.3 * r <= g < 0.6 * r and b < 0.4 * r


def is_green(p):
    r, g, b = p
    return g >= 120 and g > r + 40 and g > b + 20


def is_gold(p):
    r, g, b = p
    return r >= 150 and g >= 110 and b < g - 40


def is_grey(p, low=60, high=200):
    return max(p) - min(p) < 25 and low <= max(p) <= high


def is_dark(p):
    return max(p) < 70


def is_dim(p):
    """A colour under the question's dim (a quarter of it): dark, but not black."""
    return 8 <= max(p) < 90


def around(screen, point, radius, test):
    """The share of the pixels within the radius (in pixels) of the point that pass the test."""
    x0, y0 = point
    hits = count = 0
    for y in range(int(y0 - radius), int(y0 + radius) + 1):
        for x in range(int(x0 - radius), int(x0 + radius) + 1):
            count += 1
            hits += 1 if test(screen.pixel(x, y)) else 0
    return hits / max(count, 1)


# ---- The pages, as the screen shows them once their fades are over -----------------------------

def shows(screen, name, test, share=0.5, radius=2):
    return around(screen, place(screen, name), radius, test) >= share


def side_buttons_shown(screen):
    """SCORE and TIME: grey pictures, on the title and results pages but not on the pause page."""
    radius = max(2, int(screen.height * 0.03))
    return all(around(screen, place(screen, name), radius, lambda p: is_grey(p, 90, 230)) >= 0.15
               for name in ("side-score", "side-time"))


def quality_buttons(screen):
    """The colours of LOW, MID and HIGH, sampled beside their captions."""
    offset = screen.height * 0.06
    result = []
    for name in ("low", "mid", "high"):
        x, y = place(screen, name)
        result.append(screen.pixel(x + offset, y))
    return result


def is_quality_grey(p):
    return is_grey(p, 80, 180)


PAGES = {
    "title": lambda s: shows(s, "upper", is_blue) and shows(s, "lower", is_red) and side_buttons_shown(s),
    "pause": lambda s: shows(s, "upper", is_blue) and shows(s, "lower", is_red) and not side_buttons_shown(s),
    "results": lambda s: shows(s, "lower", is_purple) and side_buttons_shown(s),
    # SUBMIT lit: a result of more than 10 s that is not submitted yet.
    "results-submittable": lambda s: PAGES["results"](s) and shows(s, "upper", is_orange),
    "results-done": lambda s: PAGES["results"](s) and not shows(s, "upper", is_orange),
    # A question dims the page under it to a quarter; its OK and cancel stay bright.
    "question": lambda s: shows(s, "upper", is_dim) and shows(s, "lower", is_dim)
    and shows(s, "question-ok", lambda p: max(p) >= 150, 0.1, int(s.height * 0.02)),
    "options": lambda s: sum(1 for p in quality_buttons(s) if is_quality_grey(p)) == 2,
    "options-low": lambda s: [is_green(q[0]), is_quality_grey(q[1]), is_quality_grey(q[2])] == [True] * 3
    if (q := quality_buttons(s)) else False,
    "trophy-wall": lambda s: shows(s, "trophy-5", is_blue, 0.2, int(s.height * 0.02))
    and shows(s, "trophy-6", is_green, 0.2, int(s.height * 0.02)),
    # The dialog dims the page under it; its OK and cancel are bright over the dim.
    "dialog": lambda s: shows(s, "lower", is_dim)
    and shows(s, "dialog-ok", lambda p: max(p) >= 150, 0.1, int(s.height * 0.02))
    and shows(s, "dialog-cancel", lambda p: max(p) >= 150, 0.1, int(s.height * 0.02)),
}
# In play none of the menu's pages shows.
PAGES["play"] = lambda s: not any(PAGES[n](s) for n in ("title", "pause", "results", "question", "dialog"))
PAGES["not-title"] = lambda s: not PAGES["title"](s)
PAGES["not-question"] = lambda s: not PAGES["question"](s)
PAGES["not-dialog"] = lambda s: not PAGES["dialog"](s)


def side_selected(screen, name):
    """The side button of the side page that shows: its picture is drawn brighter than the
    others' (0.8 against 0.5), unless the mouse rests on one of them."""
    radius = int(screen.height * 0.035)

    def brightness(button):
        x0, y0 = place(screen, button)
        values = sorted(max(screen.pixel(x0 + dx, y0 + dy)) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1))
        return values[int(len(values) * 0.9)]

    others = [brightness(button) for button in ("side-score", "side-time", "side-trophy", "side-config") if button != name]
    return brightness(name) >= max(others) + 30


def volume_at(screen, tenths):
    """The volume slider's handle at the given tenths: its blue fill ends there, and the bar
    right of it is grey."""
    x, y = place(screen, "volume-%d" % tenths)
    offset = 0.04 * screen.height
    return (around(screen, (x - offset, y), 1, is_blue) >= 0.5
            and around(screen, (x + offset, y), 1, lambda p: is_grey(p, 80, 180)) >= 0.5)


def credits_shown(screen):
    """The intro's credits: bright names and logos in the middle, on black."""
    w, h = screen.width, screen.height
    middle = [max(screen.pixel(x, y)) for y in range(int(h * 0.25), int(h * 0.7), 2) for x in range(int(w * 0.3), int(w * 0.7), 2)]
    edges = [max(screen.pixel(x, y)) for y in range(0, h, 4) for x in list(range(0, int(w * 0.15), 4)) + list(range(int(w * 0.85), w, 4))]
    return sum(1 for m in middle if m >= 160) >= 0.02 * len(middle) and max(edges) < 40


def login_label_width(screen):
    """The width, in units of h, of the white caption over the options page's login button:
    "LOG INTO" logged out (about 0.10 h), "LOG OUT OF" logged in (about 0.13 h)."""
    h = screen.height
    middle = screen.height / 2.0 + 0.195 * h
    columns = [x for x in range(int(0.2 * h), int(0.62 * h))
               if any(min(screen.pixel(x, y)) >= 150 for y in range(int(middle - 0.015 * h), int(middle + 0.015 * h) + 1))]
    return (columns[-1] - columns[0]) / h if columns else 0.0


PAGES["intro"] = credits_shown
PAGES["options-logged-in"] = lambda s: PAGES["options"](s) and login_label_width(s) > 0.112
PAGES["options-logged-out"] = lambda s: PAGES["options"](s) and 0.07 < login_label_width(s) < 0.112
PAGES["results-time"] = lambda s: PAGES["results"](s) and side_selected(s, "side-time")


def page_test(name):
    """The test of a page of PAGES, or of "volume:N" (the options page with the volume slider's
    handle at N tenths) or "input:BOX" (the dialog's text box BOX, e.g. "token", shows text or
    the cursor of an empty box taking input)."""
    if name in PAGES:
        return PAGES[name]
    kind, _, value = name.partition(":")
    if kind == "volume":
        return lambda s: volume_at(s, int(value))
    if kind == "input":
        return lambda s: PAGES["dialog"](s) and box_shows(s, value + "-box")
    raise SystemExit("e2e_screen: unknown page %s" % name)


# ---- Input -----------------------------------------------------------------------------------

def xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True)


def drawn(count, limit):
    """Waits until the screen has changed count times from a reading taken now, up to limit
    seconds; True when it has. The game reads its input at the start of a frame, so once two
    new frames have shown, the second was begun after this call: it has seen everything sent
    before (where the page moves on every frame; a still page shows no new frame)."""
    end = time.monotonic() + limit
    last = Screen()
    changes = 0
    while changes < count and time.monotonic() < end:
        time.sleep(0.02)
        screen = Screen()
        if screen.data != last.data:
            changes += 1
            last = screen
    return changes >= count


def hold_on(shortest, longest):
    """Holds still for shortest seconds at least, and on until the game has drawn two frames,
    up to longest seconds in all."""
    start = time.monotonic()
    drawn(2, longest)
    rest = shortest - (time.monotonic() - start)
    if rest > 0:
        time.sleep(rest)


def act(action, hold):
    """One action, each of its steps held until the game has drawn two frames since (the game
    then sees the button held, as a player holds it), and for
    at least the given seconds: on a still page no new frame shows."""
    kind, _, value = action.partition(":")
    if kind == "click":
        x, y = place(Screen(), value)
        xdotool("mousemove", int(x), int(y))
        hold_on(hold, hold + 2.0)
        xdotool("mousedown", 1)
        hold_on(hold, hold + 2.0)
        xdotool("mouseup", 1)
    elif kind == "move":
        x, y = place(Screen(), value)
        xdotool("mousemove", int(x), int(y))
        hold_on(hold, hold + 2.0)
    elif kind == "key":
        # Held longer than 0.6 s, a key would repeat (X's auto-repeat starts after 660 ms).
        xdotool("keydown", value)
        hold_on(min(hold, 0.5), 0.6)
        xdotool("keyup", value)
    elif kind == "type":
        # Typed at 100 characters a second, faster than the software renderer's frames: a frame
        # takes every character typed in it, in order.
        xdotool("type", "--delay", 10, value)
        hold_on(min(hold, 0.1), 2.0)
    elif kind == "drag":
        start, _, end = value.partition(":")
        drag(start, end)
    elif kind == "sleep":
        time.sleep(float(value))
    else:
        raise SystemExit("e2e_screen: unknown action %s" % action)
    time.sleep(0.2)


def drag(start, end):
    """Mouse button 1 pressed on start, moved to end in eight steps and released, each step
    seen by the game in a frame of its own."""
    screen = Screen()
    x0, y0 = place(screen, start)
    x1, y1 = place(screen, end)
    xdotool("mousemove", int(x0), int(y0))
    hold_on(0.5, 2.5)
    xdotool("mousedown", 1)
    hold_on(0.5, 2.5)
    for step in range(1, 9):
        xdotool("mousemove", int(x0 + (x1 - x0) * step / 8), int(y0 + (y1 - y0) * step / 8))
        hold_on(0.15, 2.0)
    hold_on(0.5, 2.5)
    xdotool("mouseup", 1)
    hold_on(0.3, 2.0)


def keep_missed(screen, name):
    folder = os.environ.get("E2E_OUT")
    if folder:
        path = os.path.join(folder, "missed-%s.png" % name)
        screen.save(path)
        print("screen kept in %s" % path)


def wait(page, limit, actions, retry, frames=2):
    """Waits until the page shows in two readings in a row; the actions are done once at the
    start and again every retry seconds while it does not show, each time held twice as long
    (up to 2 s) for frames that a busy machine makes long. They are done again only once the
    screen has also changed frames times since: then the game has drawn frames begun after
    them without showing the page, so it has seen them and they did not take. An input still on
    its way in a long frame never goes twice: Escape would resume the game it paused, a second
    click land on the page the first one opened. (Every page of the game changes from frame to
    frame: the dance floor moves, and the frame rate shows on the pause page.)"""
    test = page_test(page)
    start = time.monotonic()
    hold = 0.3
    last = None
    hits = 0
    screen = previous = None
    changes = 0
    while time.monotonic() - start < limit:
        screen = Screen()
        if previous is not None and screen.data != previous.data:
            changes += 1
        previous = screen
        if test(screen):
            hits += 1
            if hits >= 2:
                print("%s after %.1f s" % (page, time.monotonic() - start))
                return True
        else:
            hits = 0
            if actions and (last is None or (time.monotonic() - last >= retry and changes >= frames)):
                if last is not None:
                    print("again: %s" % " ".join(actions))
                    hold = min(hold * 2, 2.0)
                for action in actions:
                    act(action, hold)
                last = time.monotonic()
                # Frames count from the first reading after the actions.
                previous = None
                changes = 0
                continue
        time.sleep(0.25)
    print("no %s within %d s" % (page, limit))
    if screen is not None:
        keep_missed(screen, page)
    return False


# ---- The menu boxes' colour ------------------------------------------------------------------

BOX_ALPHA = 0.8 * 0.88  # the boxes' alpha on every page times the border shader's inside alpha
BOX_GREY = 0.05
BOX_TOLERANCE = 0.03


def darkest(screen, rectangle):
    # numpy only here: it takes most of a second to load on a busy machine, and every command of
    # a run is a process of its own.
    import numpy as np

    left, top, right, bottom = (int(v) for v in rectangle)
    pixels = np.frombuffer(screen.data, np.uint8).reshape(screen.height, screen.stride // 4, 4)
    area = pixels[max(top, 0):min(bottom, screen.height), max(left, 0):min(right, screen.width), :3]
    # The screen's bytes are blue, green, red.
    return [int(v) for v in area.reshape(-1, 3).min(axis=0)[::-1]]


def box_colours(screen, boxes):
    """The boxes' own colours, worked out from the screen.

    A box is drawn over the page with alpha a: a pixel inside shows a x box + (1 - a) x what is
    under it. Nothing on a box is darker than the box itself, and the floor under it has dark
    grid lines, so the darkest pixel inside shows the box over the darkest part of the floor;
    that part is as dark as the darkest pixel of the strips beside the boxes, which lie over
    the same floor rows. The box's colour is then (darkest inside - (1 - a) x darkest beside) / a.
    """
    h = screen.height
    margin = 0.045 * h  # inside the edge and its glow
    p = places(screen.width, screen.height)
    top, bottom = screen.height / 2 - 0.31 * h + margin, screen.height / 2 + 0.31 * h - margin
    beside = [min(a, b) for a, b in zip(darkest(screen, (0.14 * h - 0.03 * h, top, 0.14 * h, bottom)),
                                        darkest(screen, (p["left-box"][2] + 2, top, p["right-box"][0] - 2, bottom)))]
    result = {}
    for name in boxes:
        left, box_top, right, box_bottom = p[name]
        inside = darkest(screen, (left + margin, box_top + margin, right - margin, box_bottom - margin))
        result[name] = [((i - (1 - BOX_ALPHA) * b) / BOX_ALPHA) / 255.0 for i, b in zip(inside, beside)]
    return result


def settled_box_colours(boxes, limit=30.0):
    """The screen and its boxes' colours once three readings in a row agree within 0.012 (two of
    the screen's steps): a page that fades in shows its boxes fainter."""
    end = time.monotonic() + limit
    readings = []
    while True:
        screen = Screen()
        readings = (readings + [box_colours(screen, boxes)])[-3:]
        if len(readings) == 3 and all(abs(a - b) <= 0.012 for name in boxes for reading in readings[1:]
                                      for a, b in zip(readings[0][name], reading[name])):
            return screen, readings[-1]
        if time.monotonic() >= end:
            print("the boxes' colours did not settle within %d s" % limit)
            return screen, readings[-1]
        time.sleep(0.3)


def boxes_grey(boxes=("left-box", "right-box")):
    good = True
    screen, colours = settled_box_colours(boxes)
    for name, colour in colours.items():
        ok = all(abs(c - BOX_GREY) <= BOX_TOLERANCE for c in colour)
        print("%s colour %.3f %.3f %.3f (grey %.2f +- %.2f): %s" % ((name,) + tuple(colour) + (BOX_GREY, BOX_TOLERANCE, "good" if ok else "WRONG")))
        good = good and ok
    if not good:
        keep_missed(screen, "grey-boxes")
    return good


# ---- The trophy wall -------------------------------------------------------------------------

def white_mask(screen, name):
    x0, y0 = place(screen, name)
    radius = int(screen.height * 0.045)
    return {(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)
            if min(screen.pixel(x0 + dx, y0 + dy)) >= 200}


def trophy_won(screen, trophy, like):
    """Trophy k shows its achieved mark (a white tick over the picture) where trophy "like",
    one of the same kind that is not won, shows its picture alone (a coloured trophy, with a
    white "?" over the secret ones): the white pixels of the two differ (two "?" over pictures of different colours overlap by half)."""
    won = white_mask(screen, "trophy-%d" % trophy)
    other = white_mask(screen, "trophy-%d" % like)
    overlap = len(won & other) / max(len(won | other), 1)
    minimum = (screen.height * 0.01) ** 2 * 4
    print("trophy %d: %d white pixels, trophy %d: %d, overlap %.2f" % (trophy, len(won), like, len(other), overlap))
    return len(won) >= minimum and overlap < 0.3


# ---- The dialog's text boxes -----------------------------------------------------------------

def box_pixels(screen, name):
    left, top, right, bottom = (int(v) for v in places(screen.width, screen.height)[name])
    return [screen.pixel(x, y) for y in range(top + 1, bottom - 1) for x in range(left + 1, right - 1)]


def box_shows(screen, name):
    """Something is written in the box: its text, or the cursor "<" that an empty box taking
    input shows (a few pixels at small sizes), white over the box's grey."""
    pixels = box_pixels(screen, name)
    grey = sorted(max(p) for p in pixels)[len(pixels) // 2]
    return sum(1 for p in pixels if min(p) >= grey + 60) >= 3


def alike(first, second):
    """Two readings of a box show the same: the page under the box shows through it a little."""
    return sum(1 for p, q in zip(first, second) if max(abs(a - b) for a, b in zip(p, q)) > 48) <= 2


def box_reading(name, limit=20.0):
    """The box once it shows the same before and after two new frames (its caption is drawn a
    frame or two after the character came)."""
    end = time.monotonic() + limit
    previous = box_pixels(Screen(), name)
    while time.monotonic() < end:
        drawn(2, 2.0)
        current = box_pixels(Screen(), name)
        if alike(previous, current):
            return current
        previous = current
    raise SystemExit("e2e_screen: the box %s did not settle within %d s" % (name, limit))


def press(key):
    """A key pressed until the game has drawn two frames (0.6 s at most: X repeats a key held
    longer), so the next press comes in a later frame."""
    xdotool("keydown", key)
    drawn(2, 0.6)
    xdotool("keyup", key)


def clear_box(name, empty, count):
    """Backspace until the box shows as it did empty."""
    for _ in range(3):
        for _ in range(count):
            press("BackSpace")
        if alike(box_reading(name), empty):
            return True
    return False


def type_into(name, text, attempts=6):
    """Types the text into the box that takes input now (it shows the cursor "<"), checked on
    the screen by clearing and typing it again: a character that a frame lost changes the
    typed tail the box shows, so the text stands once two typings in a row show the same.
    True when they did."""
    screen = Screen()
    if not box_shows(screen, name):
        print("the box %s does not take input" % name)
        keep_missed(screen, name)
        return False
    # Emptied first: what the box shows empty is the reading a clear must come back to.
    for _ in range(len(text) + 4):
        press("BackSpace")
    empty = box_reading(name)
    previous = None
    for attempt in range(attempts):
        act("type:" + text, 0.1)
        typed = box_reading(name)
        if alike(typed, empty):
            print("nothing came into the box %s" % name)
        elif previous is not None and alike(typed, previous):
            print("typed into %s: two typings show the same (%d tries)" % (name, attempt + 1))
            return True
        previous = None if alike(typed, empty) else typed
        if attempt + 1 < attempts and not clear_box(name, empty, len(text) + 4):
            print("the box %s did not clear" % name)
            break
    print("the box %s never showed the same typing twice" % name)
    keep_missed(Screen(), name)
    return False


# ---- Commands --------------------------------------------------------------------------------

def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command, rest = arguments[0], arguments[1:]
    if command == "shot":
        Screen().save(rest[0])
        print("screenshot %s" % rest[0])
        return 0
    if command == "is":
        return 0 if page_test(rest[0])(Screen()) else 1
    if command == "wait":
        # "then" chains waits in one process: no start-up of this program between them.
        while rest:
            step = rest[:rest.index("then")] if "then" in rest else rest
            rest = rest[len(step) + 1:]
            options = {"--retry": 8.0, "--frames": 2}
            for option in options:
                if option in step:
                    index = step.index(option)
                    options[option] = float(step[index + 1])
                    step = step[:index] + step[index + 2:]
            if not wait(step[0], float(step[1]), step[2:], options["--retry"], options["--frames"]):
                return 1
        return 0
    if command == "do":
        for action in rest:
            act(action, 0.3)
        return 0
    if command == "type":
        return 0 if type_into(rest[0], rest[1]) else 1
    if command == "pixel":
        screen = Screen()
        print("%d %d %d" % screen.pixel(*place(screen, rest[0])))
        return 0
    if command == "drag":
        drag(rest[0], rest[1])
        return 0
    if command == "play":
        import e2e_player

        seconds = float(rest[0])
        limit = float(rest[1]) if len(rest) > 1 else seconds + 120.0
        return 0 if e2e_player.play(seconds, limit, bool(os.environ.get("E2E_DEBUG"))) else 1
    if command == "boxes-grey":
        return 0 if boxes_grey(tuple(rest) if rest else ("left-box", "right-box")) else 1
    if command == "trophy-won":
        screen = Screen()
        good = trophy_won(screen, int(rest[0]), int(rest[1]))
        if not good:
            keep_missed(screen, "trophy-%s" % rest[0])
        return 0 if good else 1
    print("e2e_screen: unknown command %s" % command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
