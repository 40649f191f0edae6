"""The end-to-end runs' player: plays the real game by what the screen shows, through real X
input (XTest key events sent on the player's own X connection).

It plays in steps: the game runs for a few frames, then it is stopped (SIGSTOP) while the player
reads the screen, decides and sends its keys, and goes on (SIGCONT). A stop of a fraction of a
second is, to the game, a long frame: its smoothed frame time spreads the stop over the next
frames, so the game keeps its pace, and what the player saw is still what the game shows when
the keys arrive, however busy the machine is. A stop of 0.25 s or more is a skipped frame that
the game does not count at all.

It knows the game as a player does: the camera, the dance floor's lanes (21.84 units wide) and
rows (24 long; holes are whole tiles), how fast the floor comes (60 units a second per unit of
game speed: 1.5, and 2.2 from 6.3 s on), how the rock steers (100 units a second) and jumps (up
6, gravity 20, height 20 x that a second; a landing needs floor under it, and a trap block
throws it up with 10). From every reading it finds the rock (grey with a purple tint), tells
each tile ahead floor or hole and sees the trap blocks; it keeps the tiles it saw by how far the
floor has come since, so the tiles under the rock stay known. Then it simulates the moves it
could make (steer to each lane, jump now, a little later or not at all, and again after the
landing) with its keys arriving sooner and later, and does the first step of the one that keeps
the rock on the floor longest and changes least.
"""
import ctypes
import math
import os
import signal
import time

import numpy as np

import e2e_screen
from e2e_screen import PAGES, Screen

LANE_WIDTH = 21.84
ROW_LENGTH = 24.0
LANES = 6
ROCK_LIMIT = 60.0  # the rock's x is kept within -60..60
FOCUS = 1.0 / math.tan(math.radians(55.0) / 2.0)
CAMERA_Y, CAMERA_Z = -70.0, 51.0
_LENGTH = math.hypot(70.0, 51.0)
FORWARD = (70.0 / _LENGTH, -51.0 / _LENGTH)
UP = (51.0 / _LENGTH, 70.0 / _LENGTH)
FLOOR_Z = -20.0
ROCK_REST_Z = -13.4  # the rock's middle when it rests on the floor
# The rock's outline on the screen: it is no sphere, and rolls; its shadow and rim are darker.
ROCK_RADIUS = 5.4


def lane_x(lane):
    return (lane - 2.5) * LANE_WIDTH


def lane_of(x):
    """The lane (cell - 1) whose tile lies under x; -1 and 6 are the outer cells (holes)."""
    return int(math.floor(x / LANE_WIDTH + 3.0))


def project(width, height, x, y, z):
    """The pixel of a world point and its depth in front of the camera (numbers or arrays)."""
    dy, dz = y - CAMERA_Y, z - CAMERA_Z
    depth = dy * FORWARD[0] + dz * FORWARD[1]
    up = dy * UP[0] + dz * UP[1]
    return (1.0 + FOCUS * height / width * x / depth) * width / 2.0, (1.0 - FOCUS * up / depth) * height / 2.0, depth


def world_z_at(height, pixel_y):
    """The z of the point at y = 0 (the rock's row) that shows on the given pixel row."""
    n = 1.0 - 2.0 * pixel_y / height
    dy = -CAMERA_Y
    dz = dy * (n * FORWARD[0] - FOCUS * UP[0]) / (FOCUS * UP[1] - n * FORWARD[1])
    return dz + CAMERA_Z


def world_x_at(width, height, pixel_x, depth):
    return (pixel_x * 2.0 / width - 1.0) * depth * width / (height * FOCUS)


# ---- Pixels ------------------------------------------------------------------------------------
# Arrays of the screen's red, green and blue (int16, so that differences do not wrap).

def channels(screen):
    pixels = np.frombuffer(screen.data, np.uint8).reshape(screen.height, screen.stride // 4, 4)[:, :screen.width]
    return pixels[..., 2].astype(np.int16), pixels[..., 1].astype(np.int16), pixels[..., 0].astype(np.int16)


def floor_pixels(r, g, b):
    """1 where a floor tile (or a plate) shows its palette colour, 0 where a hole shows black or
    the backdrop's dim tint (about 0.67 : 0.53 : 1 whatever the beat makes of its brightness),
    -1 where white covers it (texts, sparks)."""
    dark = (r < 22) & (g < 22) & (b < 22)
    backdrop = (b >= 20) & (b < 190) & (np.abs(r * 100 - 67 * b) < 12 * b) & (np.abs(g * 100 - 53 * b) < 12 * b)
    white = (np.minimum(np.minimum(r, g), b) > 170) & (np.maximum(np.maximum(r, g), b) - np.minimum(np.minimum(r, g), b) < 30)
    return np.where(white, -1, np.where(dark | backdrop, 0, 1)).astype(np.int8)


def rock_pixels(r, g, b):
    """The rock's grey with a purple tint (its rim more purple): blue above red above green, but
    less saturated than any purple tile of the palettes."""
    return (b >= 45) & (b >= r) & (r >= g) & (b - g >= 5) & (g * 5 >= b * 3)


def trap_pixels(r, g, b):
    """Trap blocks glow pink: red about as strong as blue, green about half of it."""
    return (b >= 60) & (np.abs(r - b) * 100 < 15 * b) & (g * 4 > b) & (g * 10 < b * 6)


# ---- What one screen shows ---------------------------------------------------------------------
# Each lane is read along its length every unit, at five points across it, from 30 units behind
# the rock to SEEN ahead (the tiles' texture slides over them, so a dark line between two of its
# tiles may lie under one of the five for a tile's whole length). Holes are whole tiles, so the tiles' edges
# between floor and hole tell where the rows begin, and each tile's points vote whether it is
# floor or hole.

SAMPLE = 1.0
BEHIND, SEEN = -30.0, 150.0
ACROSS = (-0.34, -0.17, 0.0, 0.17, 0.34)


class Geometry:
    """Pixel places of the floor, the traps and the rock for one screen size, worked out once."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.ys = np.arange(BEHIND, SEEN + 0.5 * SAMPLE, SAMPLE)
        lanes = np.arange(LANES)
        xs = (lanes[:, None, None] - 2.5 + np.array(ACROSS)[None, :, None]) * LANE_WIDTH + 0.0 * self.ys[None, None, :]
        ys = np.broadcast_to(self.ys[None, None, :], xs.shape)
        self.world_x = xs
        self.floor_px, self.floor_py = self._pixels(xs, ys, FLOOR_Z)
        # A trap block is 10 high: its middle, at the lanes' middles.
        trap_x = np.broadcast_to((lanes[:, None] - 2.5) * LANE_WIDTH, (LANES, self.ys.size))
        trap_y = np.broadcast_to(self.ys[None, :], trap_x.shape)
        self.trap_px, self.trap_py = self._pixels(trap_x, trap_y, FLOOR_Z + 5.0)
        # Where the rock's middle shows for each x (across) and height above its rest (down).
        self.rock_x = np.arange(-62.0, 62.5, 1.0)
        self.rock_h = np.arange(-6.0, 58.5, 1.0)
        hx, hh = np.meshgrid(self.rock_x, self.rock_h)
        px, py, depth = project(width, height, hx, 0.0 * hx, ROCK_REST_Z + hh)
        self.rock_px, self.rock_py = px, py
        self.rock_r = ROCK_RADIUS * FOCUS * height / 2.0 / depth

    def _pixels(self, x, y, z):
        px, py, _ = project(self.width, self.height, x, y, z)
        return (np.clip(px.astype(int), 0, self.width - 1), np.clip(py.astype(int), 0, self.height - 1))


class Rock:
    """Where the rock shows: its x and height above its resting level in the world, its middle
    and radius on the screen."""

    def __init__(self, x, height, screen_x, screen_y, radius):
        self.x, self.height = x, height
        self.screen_x, self.screen_y, self.radius = screen_x, screen_y, radius


def find_rock(r, g, b, geometry, expected=None, rise=25.0):
    """The rock: the place of its middle whose square round the rock's outline holds the most
    rock pixels. Near the (x, height) where it is expected (or up to rise higher: a trap block
    may have thrown it since; x None: anywhere at that height), a fifth of the square is enough (the
    drinks it took fly round it and the points they gave rise over it), and places count less
    the farther they are from there (the spark trail over the backdrop's purple looks much like
    it); anywhere else it takes half. Its middle is then the mean of the rock pixels in that
    square."""
    hx, hh = np.meshgrid(geometry.rock_x, geometry.rock_h)
    if expected is None:
        return _find_rock(r, g, b, geometry, np.ones(geometry.rock_px.shape, bool), 0.45, np.ones(hx.shape))
    x, height = expected
    heights = (hh >= height - 8.0) & (hh <= height + 8.0 + rise)
    if x is None:
        return _find_rock(r, g, b, geometry, heights, 0.45, np.ones(hx.shape))
    weight = np.exp(-((hx - x) / 6.0) ** 2)
    return _find_rock(r, g, b, geometry, heights & (np.abs(hx - x) <= 12.0), 0.2, weight)


def _find_rock(r, g, b, geometry, candidates, density, weight):
    half = np.maximum(geometry.rock_r, 1.0)
    height, width = r.shape
    x0 = np.clip((geometry.rock_px - half).astype(int), 0, width)
    x1 = np.clip((geometry.rock_px + half).astype(int) + 1, 0, width)
    y0 = np.clip((geometry.rock_py - half).astype(int), 0, height)
    y1 = np.clip((geometry.rock_py + half).astype(int) + 1, 0, height)
    # Only the part of the screen the candidates' squares cover is read.
    left, right = int(x0[candidates].min()), int(x1[candidates].max())
    top, bottom = int(y0[candidates].min()), int(y1[candidates].max())
    mask = rock_pixels(r[top:bottom, left:right], g[top:bottom, left:right], b[top:bottom, left:right])
    integral = np.zeros((bottom - top + 1, right - left + 1), np.int32)
    integral[1:, 1:] = np.cumsum(np.cumsum(mask, axis=0, dtype=np.int32), axis=1, dtype=np.int32)
    x0, x1 = np.clip(x0 - left, 0, right - left), np.clip(x1 - left, 0, right - left)
    y0, y1 = np.clip(y0 - top, 0, bottom - top), np.clip(y1 - top, 0, bottom - top)
    count = (integral[y1, x1] - integral[y0, x1] - integral[y1, x0] + integral[y0, x0]).astype(float)
    area = np.maximum((x1 - x0) * (y1 - y0), 1)
    score = np.where(candidates & (count >= density * area), count * weight, -1.0)
    best = np.unravel_index(int(np.argmax(score)), score.shape)
    if score[best] <= 0:
        return None
    px, py, radius = geometry.rock_px[best] - left, geometry.rock_py[best] - top, geometry.rock_r[best]
    x_from, x_to = int(max(px - radius, 0)), int(min(px + radius + 1, right - left))
    y_from, y_to = int(max(py - radius, 0)), int(min(py + radius + 1, bottom - top))
    ys, xs = np.nonzero(mask[y_from:y_to, x_from:x_to])
    cx, cy = xs.mean() + x_from + left, ys.mean() + y_from + top
    z = world_z_at(geometry.height, cy)
    _, _, depth = project(geometry.width, geometry.height, 0.0, 0.0, z)
    return Rock(world_x_at(geometry.width, geometry.height, cx, depth), z - ROCK_REST_Z, cx, cy, radius)


class Reading:
    """What one screen shows: the rock, and each lane's points as floor (1), hole (0) or
    unknown (-1, hidden by the rock, its shadow or a white text), and the trap blocks."""

    def __init__(self, screen, geometry, expected=None, rise=25.0):
        r, g, b = channels(screen)
        self.rock = find_rock(r, g, b, geometry, expected, rise)
        py, px = geometry.floor_py, geometry.floor_px
        red, green, blue = r[py, px], g[py, px], b[py, px]
        # A trap block stands 10 high: seen from the camera it hides the front of the tile
        # behind it, which tells nothing of that tile; and the rock, high in the air, shows
        # over the tiles far ahead.
        hidden = trap_pixels(red, green, blue) | rock_pixels(red, green, blue)
        votes = np.where(hidden, -1, floor_pixels(red, green, blue))
        if self.rock is not None:
            # The rock (with its rim) and its shadow (about 6 units round) hide the floor.
            rock = self.rock
            hidden = ((px - rock.screen_x) ** 2 + (py - rock.screen_y) ** 2 <= (rock.radius * 1.3) ** 2)
            hidden |= (geometry.world_x - rock.x) ** 2 + geometry.ys[None, None, :] ** 2 < 81.0
            votes = np.where(hidden, -1, votes)
        floor = (votes == 1).sum(axis=1)
        hole = (votes == 0).sum(axis=1)
        self.points = np.where((floor + hole < 2) | (floor == hole), -1, np.where(floor > hole, 1, 0)).astype(np.int8)
        py, px = geometry.trap_py, geometry.trap_px
        self.traps = trap_pixels(r[py, px], g[py, px], b[py, px])
        self.ys = geometry.ys


def runs(values, ys, shortest=5):
    """The runs of equal known values along a lane, as [value, first y, last y, points]. A run
    shorter than a few points between two runs of the other kind is taken for them: the dark
    line between two of the texture's tiles, a ray over a hole."""
    result = []
    for value, y in zip(values, ys):
        if value < 0:
            continue
        if result and result[-1][0] == value:
            result[-1][2] = y
            result[-1][3] += 1
            continue
        if len(result) >= 2 and result[-1][3] < shortest and result[-2][0] == value:
            short = result.pop()
            result[-1][2] = y
            result[-1][3] += short[3] + 1
            continue
        result.append([value, y, y, 1])
    return result


def row_offset(points, ys):
    """Where the rows begin, as the offset o in [0, 24) of the row edges y = 24 k - o: the mean
    place of the edges between floor and hole along the lanes (the edges of whole tiles), or
    None while too few edges are in sight. Only an edge between runs of five points or more
    counts, with at most a few unknown points between them."""
    angles = []
    for lane in range(LANES):
        lane_runs = runs(points[lane], ys)
        for before, after in zip(lane_runs, lane_runs[1:]):
            if before[3] >= 5 and after[3] >= 5 and after[1] - before[2] <= 3.0 * SAMPLE:
                angles.append(2.0 * math.pi * ((before[2] + after[1]) / 2.0) / ROW_LENGTH)
    if len(angles) < 3:
        return None
    c, s = np.cos(angles).mean(), np.sin(angles).mean()
    if math.hypot(c, s) < 0.8:
        return None
    edge = math.atan2(s, c) / (2.0 * math.pi) * ROW_LENGTH
    return (-edge) % ROW_LENGTH


class Floor:
    """The tiles seen so far, by lane and by their row counted along the floor: the tile under
    the point y (units ahead of the rock) is row floor((y + travelled) / 24), where travelled
    is how far the floor came since the first reading (plus the row edges' first offset), so
    the tiles the rock now covers, or that came too close to read, stay known."""

    def __init__(self):
        self.travelled = None
        self.miss = None  # how far the last reading's row edges were from where they were expected
        self.far = 0  # readings in a row whose edges were far from there
        self.tiles = {}  # row -> list of LANES values: 1 floor, 0 hole
        self.traps = {}  # row -> list of LANES flags

    def update(self, reading, expected):
        """Takes in a reading; the floor is expected to have come the given units since the
        last one. Returns how far it came by the row edges, or None while they are not seen."""
        offset = row_offset(reading.points, reading.ys)
        came = None
        if self.travelled is None:
            self.travelled = 0.0 if offset is None else offset
        else:
            predicted = self.travelled + expected
            # travelled = o (mod 24), the one nearest to the prediction. A lone reading far from
            # it (a plate lifting off or a ray taken for an edge) is passed over; two in a row
            # mean the prediction is off (the first edges in sight after a flat start), and
            # they are taken.
            miss = (offset - predicted + ROW_LENGTH / 2.0) % ROW_LENGTH - ROW_LENGTH / 2.0 if offset is not None else None
            self.miss = miss
            if miss is not None:
                self.far = self.far + 1 if abs(miss) > 8.0 else 0
                if self.far == 0 or self.far >= 2:
                    came = expected + miss
                    self.far = 0
            self.travelled += expected if came is None else came
        ys = reading.ys
        rows = np.floor((ys + self.travelled) / ROW_LENGTH).astype(int)
        # A tile's own points lie more than 2 units inside its edges.
        inside = ((ys + self.travelled) % ROW_LENGTH > 2.0) & ((ys + self.travelled) % ROW_LENGTH < ROW_LENGTH - 2.0)
        for row in np.unique(rows):
            points = inside & (rows == row)
            tile = self.tiles.get(row)
            traps = self.traps.get(row)
            # Round the rock its sparks, its waves and the texts it shouts show grey and white
            # over holes: a tile seen well before it came within 20 of the rock keeps what it
            # was seen as then.
            near = row * ROW_LENGTH - self.travelled < 20.0
            for lane in range(LANES):
                if near and tile is not None and tile[lane] >= 0:
                    continue
                values = reading.points[lane][points]
                values = values[values >= 0]
                if values.size >= 4:
                    if tile is None:
                        tile = self.tiles[row] = [-1] * LANES
                    tile[lane] = 1 if 2 * int(values.sum()) >= values.size else 0
                # A block stands on nine tenths of its tile; its glow and sparks reach a little
                # into the tiles beside it.
                # Blocks stay where they are: one seen once is kept, even where the rock or the
                # drinks it took hide it later.
                flags = reading.traps[lane][points]
                if flags.size >= 5 and 2 * int(flags.sum()) >= flags.size:
                    if traps is None:
                        traps = self.traps[row] = [False] * LANES
                    traps[lane] = True
        # No pattern stands blocks on two rows in a row of one lane: a block seen on the row
        # behind another is the first one's top, seen over the next tile.
        for row in sorted(self.traps):
            nearer = self.traps.get(row - 1)
            if nearer:
                self.traps[row] = [here and not near for here, near in zip(self.traps[row], nearer)]
        return came

    def row_at(self, ahead):
        return int(math.floor((ahead + self.travelled) / ROW_LENGTH))

    def forget_behind(self):
        first = self.row_at(BEHIND)
        for table in (self.tiles, self.traps):
            for row in [row for row in table if row < first]:
                del table[row]


# ---- What the rock can do ----------------------------------------------------------------------
# The simulation runs in steps of game time like the game's frames. Game speed s (1.5 at the
# start, 2.2 from 6.3 s on): the floor comes 60 s units a second; the rock's own clock runs at
# max(1, s / 2.2) of game time, so it steers 100 units and falls 20 x its velocity a second of
# that clock: a jump lasts 0.6 s and covers 54 units of floor at the start, 79.2 later. All the
# moves the player weighs are simulated side by side, one array element each.

SLOW, FAST = 1.5, 2.2
SPEED_UP = 6.3
JUMP_FORCE = 6.0
TRAP_FORCE = 10.0
TRAP_REACH = 14.4
FRAME = 1.0 / 40.0
NEVER = 1e9


def speed_at(game_time):
    return SLOW if game_time < SPEED_UP else FAST


class Grid:
    """The floor's tiles as rasters over x and the units ahead, for the simulation: where the
    game's fall test holds (all four points 1.2 round the rock's middle over holes; tiles not
    seen count as floor, the outer cells as holes) and where a trap block stands."""

    STEP_AHEAD, STEP_X = 0.5, 0.5
    FIRST_X = -ROCK_LIMIT - 2.0

    def __init__(self, floor, first_ahead, last_ahead):
        self.first_ahead = first_ahead
        aheads = np.arange(first_ahead, last_ahead + self.STEP_AHEAD, self.STEP_AHEAD)
        xs = np.arange(self.FIRST_X, -self.FIRST_X + self.STEP_X, self.STEP_X)
        first_row = floor.row_at(first_ahead - 2.0)
        count = floor.row_at(last_ahead + 2.0) - first_row + 1
        tiles = np.full((count, LANES + 2), -1, np.int8)
        traps = np.zeros((count, LANES + 2), bool)
        tiles[:, 0] = tiles[:, -1] = 0
        for row in range(first_row, first_row + count):
            if row in floor.tiles:
                tiles[row - first_row, 1:-1] = floor.tiles[row]
            if row in floor.traps:
                traps[row - first_row, 1:-1] = floor.traps[row]

        # Lanes depend on x alone and rows on the units ahead alone.
        def lanes(x):
            return np.clip(np.floor(x / LANE_WIDTH + 4.0).astype(int), 0, LANES + 1)[None, :]

        def rows(ahead):
            return np.clip(np.floor((ahead + floor.travelled) / ROW_LENGTH).astype(int) - first_row, 0, count - 1)[:, None]

        fall = np.ones((aheads.size, xs.size), bool)
        for dx, dy in ((-1.2, 0.0), (1.2, 0.0), (0.0, -1.2), (0.0, 1.2)):
            fall &= tiles[rows(aheads + dy), lanes(xs + dx)] == 0
        self.fall = fall
        # A live trap block throws the rock once its middle has come nearer than 10 and the two
        # touch: their spheres reach 14.4 across (6.6 the rock's, 7.9 the block's), so a
        # block in the next lane throws a rock that has come within 14.4 of its middle.
        trap = np.zeros((aheads.size, xs.size), bool)
        for row, cell in zip(*np.nonzero(traps)):
            along = (first_row + row + 0.5) * ROW_LENGTH - floor.travelled - aheads[:, None]
            across = xs[None, :] - (cell - 3.5) * LANE_WIDTH
            trap |= (along < 10.0) & (along * along + across * across < TRAP_REACH * TRAP_REACH)
        self.trap = trap

    def _index(self, x, ahead):
        i = ((ahead - self.first_ahead) * (1.0 / self.STEP_AHEAD) + 0.5).astype(np.int32)
        j = ((x - self.FIRST_X) * (1.0 / self.STEP_X) + 0.5).astype(np.int32)
        return np.minimum(np.maximum(i, 0), self.fall.shape[0] - 1), np.minimum(np.maximum(j, 0), self.fall.shape[1] - 1)

    def falls(self, x, ahead):
        return self.fall[self._index(x, ahead)]

    def trapped(self, x, ahead):
        return self.trap[self._index(x, ahead)]


def simulate(grid, now, x, height, velocity, jumping, held, goal, jump_at, again, delay, shift, horizon, offset=0.0):
    """How far (in units of floor) the rock gets before it falls, for each move given as arrays:
    steer to the goal (an x) from the moment the keys arrive (delay seconds of game time from
    now), jump jump_at seconds after that (NEVER: not at all) and again again seconds after the
    first landing (NEVER: not), with the speed-up shift seconds sooner than at 6.3 s of game
    time and the floor offset units farther than it was read. The horizon for a move that
    stays up that far."""
    count = goal.size
    x = np.broadcast_to(np.asarray(x, float), (count,)).copy()
    h = np.full(count, height, float)
    v = np.full(count, velocity, float)
    up = np.full(count, jumping, bool)
    presses = [delay + jump_at, np.full(count, NEVER)]
    landed = np.zeros(count, bool)
    alive = np.ones(count, bool)
    reach = np.full(count, horizon, float)
    ahead = np.zeros(count)
    elapsed = 0.0
    while alive.any():
        speed = np.where(now + shift + elapsed >= SPEED_UP, FAST, SLOW)
        clock = FRAME * np.maximum(1.0, speed / FAST)
        lateral = 100.0 * clock
        # The keys of this frame: a jump pressed now, the steering held now.
        aim = np.where(np.abs(goal - x) <= lateral * 0.5, 0.0, np.sign(goal - x))
        direction = np.where(elapsed >= delay, aim, float(held))
        for i, press in enumerate(presses):
            pressed = elapsed >= press
            presses[i] = np.where(pressed, NEVER, press)
            jump = pressed & ~up
            v = np.where(jump, JUMP_FORCE, v)
            up |= jump
        # The fall test: below its rest, not rising, all four points over holes.
        fallen = alive & (h < 0.0) & (v <= 0.0) & grid.falls(x, ahead - offset)
        reach = np.where(fallen, ahead, reach)
        alive &= ~fallen
        above = h >= 0.0
        landing = ~above & (v < 0.0)
        first = landing & up & ~landed & (again < NEVER)
        presses[1] = np.where(first, elapsed + again, presses[1])
        landed |= landing & up
        up &= ~landing
        v = np.where(above, v - clock * 20.0, np.where(landing, v * -0.5, v))
        x = np.minimum(np.maximum(x + direction * lateral, -ROCK_LIMIT), ROCK_LIMIT)
        h = h + clock * v * 20.0
        # A live trap block throws a rock that is not in the air from a jump.
        thrown = ~up & (h < 4.0) & grid.trapped(x, ahead - offset)
        v = np.where(thrown, TRAP_FORCE, v)
        up |= thrown
        ahead = ahead + 60.0 * speed * FRAME
        elapsed += FRAME
        alive &= ahead < horizon
    return reach


# ---- Playing -----------------------------------------------------------------------------------

JUMPS = (None, 0.0, 0.08, 0.16, 0.26, 0.4)
AGAIN = (None, 0.0, 0.15)
# The keys reach the game a frame or two after the screen was read; every move must hold with
# them coming that soon and that late (seconds of game time), with the floor a few units nearer
# or farther than read (the rows' edges, and the moment a jump began, are known that well) and
# the rock a few units to the left or right of where it was seen (the steering then takes it
# that far off its goal too): as (delay, along, across), the four corners that pair each
# error with both signs of the others.
DELAYS = (0.0, 0.09)
ERRORS = ((0.0, -3.5, -3.0), (0.0, 3.5, 3.0), (0.09, -3.5, 3.0), (0.09, 3.5, -3.0))
# When a jump pressed now is reckoned to begin, until the screen shows it rising.
JUMP_DELAY = 0.02
HORIZON = 140.0
# The game runs this long between two readings (wall time).
RUN = 0.035
# Holding the game longer than this makes it skip the frame and lose the time.
LONG_STOP = 0.25


class Keys:
    """Real X key input: XTest events sent on the player's own X connection, which the server
    has taken in before the player lets the game go on."""

    def __init__(self):
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XStringToKeysym.restype = ctypes.c_ulong
        self.xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("e2e_player: cannot open display %s" % os.environ.get("DISPLAY"))
        self.held = None
        self.jump_down = None

    def _key(self, name, down):
        code = self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)

    def sync(self):
        self.xlib.XSync(self.display, 0)

    def steer(self, key):
        if key == self.held:
            return
        if self.held:
            self._key(self.held, False)
        if key:
            self._key(key, True)
        self.held = key

    def jump(self):
        """Space goes down now and up two steps later: the game sees it held, as a player holds
        it."""
        if self.jump_down is None:
            self._key("space", True)
            self.jump_down = 0

    def step(self):
        if self.jump_down is not None:
            self.jump_down += 1
            if self.jump_down >= 2:
                self._key("space", False)
                self.jump_down = None

    def close(self):
        self.steer(None)
        if self.jump_down is not None:
            self._key("space", False)
        self.sync()
        self.xlib.XCloseDisplay(self.display)


class Game:
    """The game's process, held and let go between the readings."""

    def __init__(self, pid):
        self.pid = pid
        self.stopped_at = None

    def stop(self):
        if self.pid:
            os.kill(self.pid, signal.SIGSTOP)
            for _ in range(200):
                with open("/proc/%d/stat" % self.pid) as stat:
                    if stat.read().rsplit(")", 1)[1].split()[0] in "Tt":
                        break
                time.sleep(0.0005)
            # The frame it sent before it stopped reaches the screen.
            time.sleep(0.002)
        self.stopped_at = time.monotonic()

    def go(self):
        held = time.monotonic() - self.stopped_at
        self.stopped_at = None
        if self.pid:
            os.kill(self.pid, signal.SIGCONT)
        return held


class Flight:
    """The rock's height by the game's own rule, from the moments it left the floor: a jump
    (force 6) pressed by the player, a throw (force 10) seen on the screen, and the drop-in at
    the start (from 100). Its height changes by 20 x velocity and its velocity by -20 a second
    of its clock; a landing halves and turns the velocity and ends the jumping state, so a jump
    can start again in the bounces after it. The heights the screen shows tell a throw, a jump
    that did not start, and when a flight began and from which height: the rule's curve that
    fits them best (a rolling rock looks a little higher or lower as it turns, so one height
    alone does not tell much)."""

    def __init__(self, start):
        self.start, self.height, self.velocity, self.jumping = start, 100.0, 0.0, True
        self.low_at = start
        self.observed = []  # (time, height) seen in the flight
        self.reckoned = start  # when the flight was reckoned to begin, before anything was seen

    def at(self, now):
        """(height, velocity, jumping) at the game time now, landings and bounces included."""
        start, height, velocity, jumping = self.start, self.height, self.velocity, self.jumping
        while True:
            if velocity == 0.0 and height <= 0.0:
                return 0.0, 0.0, jumping
            # The landing: height + 20 v t - 200 t^2 = 0.
            land = (20.0 * velocity + math.sqrt(400.0 * velocity * velocity + 800.0 * max(height, 0.0))) / 400.0
            if now < start + land:
                t = max(now - start, 0.0)
                return height + 20.0 * velocity * t - 200.0 * t * t, velocity - 20.0 * t, jumping
            start, height, velocity, jumping = start + land, 0.0, -0.5 * (velocity - 20.0 * land), False
            if velocity < 0.5:
                velocity = 0.0
            self.start, self.height, self.velocity, self.jumping = start, height, velocity, jumping

    def jump(self, now, force):
        height, _, jumping = self.at(now)
        if not jumping:
            self.start, self.height, self.velocity, self.jumping = now, max(height, 0.0), force, True
            self.observed = []
            self.reckoned = now
            return True
        return False

    def fit(self):
        """The flight's start (within 0.08 s of where it was reckoned) and, for a jump, its
        starting height (a jump may start in a bounce) that fit the heights seen best."""
        times = np.array([t for t, _ in self.observed])
        heights = np.array([h for _, h in self.observed])
        starts = self.reckoned + np.arange(-0.08, 0.0801, 0.005)
        lows = np.arange(0.0, 8.01, 0.5) if self.velocity == JUMP_FORCE else np.array([0.0])
        start, low = np.meshgrid(starts, lows)
        t = np.maximum(times[None, None, :] - start[..., None], 0.0)
        curve = low[..., None] + 20.0 * self.velocity * t - 200.0 * t * t
        best = np.unravel_index(int(np.argmin(((curve - heights) ** 2).sum(axis=-1))), start.shape)
        self.start, self.height = float(start[best]), float(low[best])

    def seen(self, now, height):
        """Takes in the height the screen shows."""
        model, _, jumping = self.at(now)
        if height < 4.0:
            self.low_at = now
        if not jumping and height > max(12.0, model + 6.0):
            # Thrown by a trap: the rising half of a flight with 10, begun after the rock was
            # last seen low.
            t = (200.0 - math.sqrt(max(40000.0 - 800.0 * height, 0.0))) / 400.0
            if now - t >= self.low_at - 0.05:
                self.start, self.height, self.velocity, self.jumping = now - t, 0.0, TRAP_FORCE, True
                self.observed = [(now, height)]
                self.reckoned = now - t
        elif jumping and self.velocity == JUMP_FORCE and ((model > 5.0 and height < 1.5) or (
                0.15 <= now - self.reckoned <= 0.3 and height < self.height + 6.5)):
            # A jump that did not start: its key came in a frame in which the rock was still in
            # the air (its landing came a little later than reckoned), so it may be pressed
            # again at once. Even begun a frame late a jump is 10 up after 0.15 s, while the
            # bounce of a landing rises 4.5 at most.
            self.start, self.height, self.velocity, self.jumping = now, 0.0, 0.0, False
        elif jumping and self.velocity in (JUMP_FORCE, TRAP_FORCE) and height > 2.0 and model > 2.0:
            self.observed.append((now, height))
            if len(self.observed) >= 2:
                self.fit()


class Player:
    def __init__(self, width, height, debug=False):
        self.geometry = Geometry(width, height)
        self.floor = Floor()
        self.rock = None
        self.game_time = 0.0
        self.flight = Flight(0.0)
        self.seen_at = self.placed_at = 0.0
        self.motion = []
        self.fast_readings = 0
        self.fast = False
        self.debug = debug

    def expected(self, held):
        """Where the rock should be now, (x, height), from where it was last seen, the key held
        since and its flight; None once it has not been seen for a while."""
        if self.rock is None or self.game_time - self.seen_at > 0.6:
            return None, self.flight.at(self.game_time)[0]
        x = self.rock.x + held * 100.0 * (self.game_time - self.placed_at)
        self.rock = Rock(max(-ROCK_LIMIT, min(ROCK_LIMIT, x)), self.flight.at(self.game_time)[0], 0.0, 0.0, 0.0)
        self.placed_at = self.game_time
        return self.rock.x, self.rock.height

    def place(self, seen):
        """The rock the player goes by: the one seen where it can be (within a few units of
        where the keys held should have taken it), else the expected one for a short while."""
        if seen is not None and (self.rock is None or self.game_time - self.seen_at > 0.6 or abs(seen.x - self.rock.x) <= 8.0):
            self.rock, self.seen_at, self.placed_at = seen, self.game_time, self.game_time
        elif self.rock is not None and self.game_time - self.seen_at > 0.6:
            self.rock = None
        return self.rock

    def measure(self, came):
        """Takes in how far the floor came since the last reading (None when its rows' edges
        were not seen); once it comes faster than 115 units a second (90 before the speed-up,
        132 after it) in two readings in a row, the speed-up has come."""
        self.motion = (self.motion + [(self.game_time, self.floor.travelled, came is not None)])[-40:]
        measured = [entry for entry in self.motion if entry[2] and self.game_time - entry[0] <= 0.3]
        if len(measured) >= 3 and measured[-1][0] - measured[0][0] >= 0.15:
            speed = (measured[-1][1] - measured[0][1]) / (measured[-1][0] - measured[0][0])
            self.fast_readings = self.fast_readings + 1 if speed > 115.0 else 0
            if self.fast_readings >= 2 and self.game_time > SPEED_UP - 1.0:
                self.fast = True

    def shifts(self):
        """How much sooner than the reckoned game time says the speed-up may come: once the
        floor was seen to come faster, it has; a little before it, both a late and an early one."""
        now = self.game_time
        if self.fast or now > SPEED_UP + 0.5:
            return (SPEED_UP,)
        if now > SPEED_UP - 1.5:
            return (-0.3, 0.3)
        return (0.0,)

    def choose(self, rock, held, dive):
        self.flight.seen(self.game_time, rock.height)
        height, velocity, jumping = self.flight.at(self.game_time)
        current = min(range(LANES), key=lambda lane: abs(lane_x(lane) - rock.x))
        grid = Grid(self.floor, -10.0, HORIZON + 10.0)
        plans = []
        if dive:
            plans = [(target, None, None) for target in range(LANES)]
            errors, shifts = ((DELAYS[0], 0.0, 0.0),), (0.0,)
        else:
            plans = [(target, jump_at, again) for target in range(LANES) for jump_at in JUMPS
                     for again in (AGAIN if jump_at is not None else (None,))]
            errors, shifts = ERRORS, self.shifts()
        cases = [(plan, error, shift) for plan in plans for error in errors for shift in shifts]
        across = np.array([error[2] for _, error, _ in cases])
        goal = np.array([lane_x(plan[0]) for plan, _, _ in cases]) + across
        jump_at = np.array([NEVER if plan[1] is None else plan[1] for plan, _, _ in cases])
        again = np.array([NEVER if plan[2] is None else plan[2] for plan, _, _ in cases])
        delay = np.array([error[0] for _, error, _ in cases])
        along = np.array([error[1] for _, error, _ in cases])
        shift = np.array([shift for _, _, shift in cases])
        reach = simulate(grid, self.game_time, rock.x + across, height, velocity, jumping, held, goal, jump_at, again, delay,
                         shift, HORIZON, along).reshape(len(plans), -1).min(axis=1)
        if dive:
            # The nearest hole, on the ground: the move that falls soonest.
            keys = [reach[i] + 10.0 * abs(plan[0] - current) for i, plan in enumerate(plans)]
            best = plans[int(np.argmin(keys))]
        else:
            best, best_key = None, None
            for i, (target, jump_at_, again_) in enumerate(plans):
                # Far enough beats everything; then fewer lanes to cross, no jump, a later jump,
                # not the outer lanes (near the clamp), no jump again.
                cost = (abs(target - current) + (0.0 if jump_at_ is None else 1.5 + jump_at_)
                        + (0.5 if target in (0, LANES - 1) else 0.0) + (0.0 if again_ is None else 0.3 + again_))
                key = (min(reach[i], HORIZON - 10.0), -cost)
                if best_key is None or key > best_key:
                    best, best_key = (target, jump_at_, again_), key
            if self.debug:
                # The rows from the rock's on, each lane floor (#), hole (.), unseen (?) or a
                # trap block (T).
                rows = []
                for row in range(self.floor.row_at(0.0), self.floor.row_at(HORIZON) + 1):
                    tile, traps = self.floor.tiles.get(row), self.floor.traps.get(row)
                    rows.append("".join("T" if traps and traps[lane] else "?" if tile is None or tile[lane] < 0
                                        else "#." [1 - tile[lane]] for lane in range(LANES)))
                print("t %.2f%s x %.1f seen %.1f h %.1f v %.1f %s -> lane %d jump %s again %s reach %.0f  %s" % (
                    self.game_time, " fast" if self.fast else "", rock.x, rock.height, height, velocity, "air" if jumping else "floor", best[0], best[1], best[2],
                    best_key[0], " ".join(rows)))
        return best


def steer_key(rock, target, held):
    """Left, Right or nothing for the target lane: a key held now moves the rock on until its
    release reaches the game (100 units a second for about JUMP_DELAY), so it is let go that
    much early; within a few units of the lane's middle nothing is held."""
    goal = lane_x(target)
    coming = rock.x + {"Right": 1.0, "Left": -1.0}.get(held, 0.0) * 100.0 * JUMP_DELAY
    if abs(goal - coming) < 4.0:
        return None
    return "Right" if goal > coming else "Left"


def annotate(screen, player, target):
    """With E2E_DEBUG: the screen with what the player made of it drawn over it: each tile's
    middle green (floor), red (hole) or grey (not seen), yellow where it saw a trap block, the
    rock's place in white and the target lane's near end in blue."""
    pixels = np.frombuffer(screen.data, np.uint8).reshape(screen.height, screen.stride // 4, 4).copy()
    geometry, floor = player.geometry, player.floor

    def mark(x, y, z, colour, size=1):
        px, py, depth = project(geometry.width, geometry.height, x, y, z)
        if depth <= 0 or not (0 <= px < geometry.width and 0 <= py < geometry.height):
            return
        pixels[max(int(py) - size, 0):int(py) + size + 1, max(int(px) - size, 0):int(px) + size + 1, :3] = colour

    if floor.travelled is not None:
        for row in range(floor.row_at(BEHIND), floor.row_at(SEEN) + 1):
            middle = (row + 0.5) * ROW_LENGTH - floor.travelled
            tile, traps = floor.tiles.get(row), floor.traps.get(row)
            for lane in range(LANES):
                state = -1 if tile is None else tile[lane]
                mark(lane_x(lane), middle, FLOOR_Z, {1: (0, 255, 0), 0: (0, 0, 255), -1: (128, 128, 128)}[state])
                if traps and traps[lane]:
                    mark(lane_x(lane) + 4.0, middle, FLOOR_Z, (0, 255, 255))
    if player.rock is not None:
        mark(player.rock.x, 0.0, ROCK_REST_Z + player.rock.height, (255, 255, 255), 2)
    if target is not None:
        mark(lane_x(target), 5.0, FLOOR_Z, (255, 0, 0), 2)
    kept = Screen.__new__(Screen)
    kept.width, kept.height, kept.stride, kept.data = screen.width, screen.height, screen.stride, pixels.tobytes()
    return kept


def play(seconds, limit, debug=False):
    """Starts a game from the title page (START GAME, clicked again while the title page still
    shows) and plays it until the results page shows: keeps the rock on the floor for the given
    seconds of game time, then steers it into the nearest hole. True once the results page
    showed."""
    if not e2e_screen.wait("not-title", 60, ["click:upper"], 4.0):
        return False
    # The title page takes about half a second to fade out after the click.
    started = time.monotonic() - 0.5
    game = Game(int(os.environ.get("E2E_GAME_PID", "0")))
    keys = Keys()
    first = Screen()
    player = Player(first.width, first.height, debug)
    last = time.monotonic()
    player.game_time = last - started
    seen_at = player.game_time
    results = readings = lost = skipped = 0
    recent = []
    pressed_at = None
    try:
        while time.monotonic() - started < limit:
            time.sleep(RUN)
            game.stop()
            now = time.monotonic()
            step = now - last
            screen = Screen()
            readings += 1
            if PAGES["results"](screen):
                results += 1
                if results >= 2:
                    if debug and os.environ.get("E2E_OUT"):
                        stamp = int(time.time())
                        for index, kept in enumerate(recent):
                            kept.save(os.path.join(os.environ["E2E_OUT"], "debug-%d-%03d.png" % (stamp, index)))
                    print("results page after %.1f s of play, about %.1f s of game time (%d readings, rock not found in %d, %d long stops)" % (
                        now - started, player.game_time, readings, lost, skipped))
                    return True
            else:
                results = 0
                player.game_time += step
                since = player.game_time - seen_at
                expected = 60.0 * (FAST if player.fast else speed_at(seen_at)) * since
                seen_at = player.game_time
                held = {"Left": -1, "Right": 1}.get(keys.held, 0)
                # Thrown up with 10 the rock rises up to 200 units a second: a throw that the
                # screen did not show at once is looked for higher and higher.
                reading = Reading(screen, player.geometry, player.expected(held), min(200.0 * (player.game_time - player.seen_at), 60.0))
                came = player.floor.update(reading, expected)
                player.measure(came)
                if debug:
                    print("floor %.1f came %s expected %.1f miss %s" % (player.floor.travelled, "-" if came is None else "%.1f" % came, expected,
                                                                      "-" if player.floor.miss is None else "%.1f" % player.floor.miss))
                player.floor.forget_behind()
                rock = player.place(reading.rock)
                keys.step()
                if reading.rock is None:
                    lost += 1
                if rock is None:
                    # Not steered blind: a key held on would carry the rock on while unseen.
                    keys.steer(None)
                    if debug:
                        print("t %.2f rock not seen" % player.game_time)
                        recent.append(annotate(screen, player, None))
                        del recent[:-150]
                else:
                    target, jump_at, _ = player.choose(rock, held, player.game_time >= seconds)
                    keys.steer(steer_key(rock, target, keys.held))
                    if debug:
                        # With E2E_DEBUG the last 150 screens are kept with what the player saw
                        # drawn over them, written to the output folder when the results page
                        # shows, to see where the rock fell.
                        recent.append(annotate(screen, player, target))
                        del recent[:-150]
                    if jump_at == 0.0 and keys.jump_down is None:
                        keys.jump()
                        # The key arrives a frame or two later.
                        if player.flight.jump(player.game_time + JUMP_DELAY, JUMP_FORCE):
                            pressed_at = player.game_time
                if debug and pressed_at is not None and len(player.flight.observed) >= 3:
                    print("jump began %.3f s after its key" % (player.flight.start - pressed_at))
                    pressed_at = None
                keys.sync()
            last = time.monotonic()
            if game.go() >= LONG_STOP:
                # The game skipped the frame it was held in: that time does not count.
                skipped += 1
            else:
                player.game_time += last - now
    finally:
        if game.stopped_at is not None:
            game.go()
        keys.close()
    print("no results page within %d s of play" % limit)
    e2e_screen.keep_missed(Screen(), "results-after-play")
    return False
