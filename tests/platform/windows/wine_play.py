#!/usr/bin/env python3
"""Reads the Windows game's screen for its run under Wine (game_under_wine.sh), with the
end-to-end runs' readers (tests/scripts/e2e_screen.py for the menu's pages, e2e_player.py for
the dance floor and the rock).

Usage: wine_play.py SCRIPTS page
           the page on the screen now: "title", "results" or "other"
       wine_play.py SCRIPTS caption
           the width in pixels of the white caption on the title page's upper button ("START
           GAME") on the screen now
       wine_play.py SCRIPTS judge JUMPS_UNTIL DUMP=TENTHS... [-- JUMP_DUMP...]
           judges X window dumps of the play taken at the given tenths of a second after the
           click on START, while the jump key was pressed now and then until JUMPS_UNTIL
           tenths, and dumps taken while the rock should be in the air after each press;
           prints what each shows and then one verdict line:
             "none"                 no game on two readings in a row
             "play TENTHS DUMP"     a game played for TENTHS; DUMP is its last reading
             "fault TEXT"           what was wrong with it

A game plays when, from two readings of it in a row on, neither the title nor the results page
shows (on two readings in a row: the floor's tiles pass for buttons seldom, never twice), and
  - its readings of the first 4.5 s show the dance floor from 30 units behind the rock to 30
    ahead: tiles, not holes, at most of the lanes' points read there (the first generated row
    reaches the rock at 5.9 s of the game's time, 30 units ahead at 5.57 s; the game started a
    quarter of a second before the time counted, and a dump can show the screen up to 0.6 s
    after its time on a busy machine);
  - the screen never stays the same over three readings in a row (the floor comes at 90 units
    a second);
  - the rock is seen in the air, at least 6 units above its rest (a jump rises 18 in 0.3 s),
    in one of the dumps after the presses of the jump key, and on the floor (at most 3 units
    above its rest) in a reading taken 1 s or more after the last press (a jump lasts 0.6 s,
    and the rock bounces 4.5 high for 0.3 s after it).
"""
import sys

import numpy as np

sys.path.insert(0, sys.argv[1])
import e2e_player  # noqa: E402
import e2e_screen  # noqa: E402

FLOOR_SHARE = 0.8  # of the lanes' points that are read, at least this share floor
READ_SHARE = 0.5  # of the lanes' points, at least this share read (not hidden by the rock or a text)
FLOOR_UNTIL = 45  # tenths of a second: readings before it show the whole floor near the rock
FLOOR_AHEAD = 30.0  # units ahead of the rock
CHANGED = 0.01  # a reading differs from the one before in at least this share of its pixels
JUMP_HEIGHT = 6.0
REST_HEIGHT = 3.0


def menu(screen):
    return e2e_screen.PAGES["title"](screen) or e2e_screen.PAGES["results"](screen)


def pixels(screen):
    return np.frombuffer(screen.data, np.uint8).reshape(screen.height, screen.stride // 4, 4)[:, :screen.width, :3].astype(np.int16)


class Reader:
    def __init__(self):
        self.geometry = None

    def read(self, dump):
        screen = e2e_screen.Screen.from_xwd(dump)
        if self.geometry is None:
            self.geometry = e2e_player.Geometry(screen.width, screen.height)
        return screen, e2e_player.Reading(screen, self.geometry)


def judge(jumps_until, dumps, jump_dumps):
    reader = Reader()
    jumps = []
    for dump in jump_dumps:
        _, reading = reader.read(dump)
        jumps.append(None if reading.rock is None else reading.rock.height)
    print("the rock's height after the presses of the jump key: %s" % ", ".join("-" if h is None else "%.1f" % h for h in jumps))
    facts = []
    previous = None
    for dump, tenths in dumps:
        screen, reading = reader.read(dump)
        points = reading.points[:, reading.ys <= FLOOR_AHEAD]
        known = points >= 0
        floor = float((points == 1).sum()) / max(int(known.sum()), 1)
        current = pixels(screen)
        changed = None if previous is None else float((np.abs(current - previous).max(axis=2) > 16).mean())
        previous = current
        facts.append({
            "dump": dump, "tenths": tenths, "page": "menu" if menu(screen) else "play", "floor": floor,
            "read": float(known.mean()), "rock": None if reading.rock is None else reading.rock.height, "changed": changed})
    for fact in facts:
        print("%5.1f s  %-4s  floor %3.0f %% of %3.0f %% read  rock %s  changed %s" % (
            fact["tenths"] / 10.0, fact["page"], 100 * fact["floor"], 100 * fact["read"],
            "-" if fact["rock"] is None else "%5.1f" % fact["rock"], "-" if fact["changed"] is None else "%4.1f %%" % (100 * fact["changed"])))

    first = next((i for i in range(1, len(facts)) if facts[i - 1]["page"] == facts[i]["page"] == "play"), None)
    if first is None:
        return "none"
    # The game's readings: from the second of the first two in a row to the last before two of
    # the menu in a row.
    game = []
    stops = 0
    for fact in facts[first:]:
        if fact["page"] == "play":
            game.append(fact)
            stops = 0
        else:
            stops += 1
            if stops >= 2:
                break
    seen = game[-1]["tenths"]
    if stops >= 2 or seen < 50:
        return "fault the game stopped after %.1f s of play seen" % (seen / 10.0)
    faults = []
    for fact in game:
        if fact["tenths"] < FLOOR_UNTIL and (fact["read"] < READ_SHARE or fact["floor"] < FLOOR_SHARE):
            faults.append("no dance floor at %.1f s (%.0f %% of %.0f %% of its points read are floor)" % (
                fact["tenths"] / 10.0, 100 * fact["floor"], 100 * fact["read"]))
    for before, fact in zip(game, game[1:]):
        if before["changed"] is not None and before["changed"] < CHANGED and fact["changed"] < CHANGED:
            faults.append("the screen stayed the same from %.1f s to %.1f s" % (facts[facts.index(before) - 1]["tenths"] / 10.0, fact["tenths"] / 10.0))
    if not any(height is not None and height >= JUMP_HEIGHT for height in jumps):
        faults.append("the rock was not seen in the air in any of the %d dumps after the presses of the jump key" % len(jumps))
    if not any(fact["rock"] is not None and fact["rock"] <= REST_HEIGHT for fact in game if fact["tenths"] >= jumps_until + 10):
        faults.append("the rock was not seen on the floor after the jumps")
    if faults:
        return "fault " + "; ".join(faults)
    return "play %d %s" % (seen, game[-1]["dump"])


def caption_width(screen):
    """The white columns in a band 0.04 h high through the upper button's caption, from the run
    of them nearest its middle out to gaps wider than 0.03 h (a word's gap is about 0.02 h, the
    button's white frame twice as far from the caption's ends)."""
    h = screen.height
    middle_x, middle_y = e2e_screen.place(screen, "upper-caption")
    band = range(int(middle_y - 0.02 * h), int(middle_y + 0.02 * h) + 1)
    columns = [x for x in range(screen.width) if any(min(screen.pixel(x, y)) >= 150 for y in band)]
    if not columns:
        return 0
    gap = 0.03 * h
    nearest = min(range(len(columns)), key=lambda i: abs(columns[i] - middle_x))
    first = last = nearest
    while first > 0 and columns[first] - columns[first - 1] <= gap:
        first -= 1
    while last < len(columns) - 1 and columns[last + 1] - columns[last] <= gap:
        last += 1
    return columns[last] - columns[first] + 1


def main(arguments):
    command = arguments[2] if len(arguments) > 2 else ""
    if command == "page":
        screen = e2e_screen.Screen()
        print(next((name for name in ("title", "results") if e2e_screen.PAGES[name](screen)), "other"))
        return 0
    if command == "caption":
        print(caption_width(e2e_screen.Screen()))
        return 0
    if command == "judge":
        rest = arguments[4:]
        split = rest.index("--") if "--" in rest else len(rest)
        dumps = [(dump, int(tenths)) for dump, _, tenths in (item.rpartition("=") for item in rest[:split])]
        print(judge(int(arguments[3]), dumps, rest[split + 1:]))
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
