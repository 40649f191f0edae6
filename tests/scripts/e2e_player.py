"""The end-to-end runs' player: plays the real game by what the screen shows, through real X
input (a running "xdotool -" that takes one command a line, so a key costs no program start).

It knows the game as a player does: the camera, the dance floor's lanes (21.84 units wide; its
rows are 24 long), how fast the rock steers (100 units a second) and how it jumps (up 6, gravity
20, height 20 x speed a second; in the air it cannot fall, a landing needs floor under it, and a
trap block throws it up with 10). From every reading of the screen it tells each lane floor or
hole along its length (a hole is black or shows the dim backdrop), sees the trap blocks and finds
the rock (grey with a purple rim); it keeps what it saw by how far the floor has come since, so
the floor under the rock stays known. Then it tries the moves it could make (steer to each lane,
jump now, a little later or not at all) against that floor, each with its input coming sooner
and later, and does the first step of the one that keeps the rock on the floor longest and
changes least.
"""
import math
import os
import subprocess
import time

import e2e_screen
from e2e_screen import PAGES, Screen

LANE_WIDTH = 21.84
LANES = 6
ROCK_LIMIT = 60.0  # the rock's x is kept within -60..60
FOCUS = 1.0 / math.tan(math.radians(55.0) / 2.0)
CAMERA_Y, CAMERA_Z = -70.0, 51.0
_LENGTH = math.hypot(70.0, 51.0)
FORWARD = (70.0 / _LENGTH, -51.0 / _LENGTH)
UP = (51.0 / _LENGTH, 70.0 / _LENGTH)
FLOOR_Z = -20.0
ROCK_REST_Z = -13.4  # where the rock's middle shows when it rolls


def lane_x(lane):
    return (lane - 2.5) * LANE_WIDTH


def lane_of(x):
    """The lane (cell - 1) whose tile lies under x; -1 and 6 are the outer cells (holes)."""
    return int(math.floor(x / LANE_WIDTH + 3.0))


def project(width, height, x, y, z):
    """The pixel of a world point and its depth in front of the camera."""
    dy, dz = y - CAMERA_Y, z - CAMERA_Z
    depth = dy * FORWARD[0] + dz * FORWARD[1]
    up = dy * UP[0] + dz * UP[1]
    return ((1.0 + FOCUS * height / width * x / depth) * width / 2.0, (1.0 - FOCUS * up / depth) * height / 2.0, depth)


def world_z_at(height, pixel_y):
    """The z of the point at y = 0 (the rock's row) that shows on the given pixel row."""
    n = 1.0 - 2.0 * pixel_y / height
    dy = -CAMERA_Y
    dz = dy * (n * FORWARD[0] - FOCUS * UP[0]) / (FOCUS * UP[1] - n * FORWARD[1])
    return dz + CAMERA_Z


def world_x_at(width, height, pixel_x, depth):
    return (pixel_x * 2.0 / width - 1.0) * depth * width / (height * FOCUS)


# ---- Reading the floor -----------------------------------------------------------------------
# Each lane is read along its length every SAMPLE units, from the rock on: floor or hole at each
# point. The dark lines between the tiles are thinner than the game's fall test (all four points
# 1.2 units round the rock's centre over holes) can fall through, and holes are whole tiles, so
# nothing finer is needed. How far the floor came between two readings is found by sliding the
# lanes' holes along their length until the two readings match.

SAMPLE = 1.5
SEEN = 168.0  # the lanes are read this far ahead (seven rows); farther the tiles are small
SAMPLES = int(SEEN / SAMPLE) + 1
MATCH = 0.5  # the lanes are read every half unit for the matching
MATCH_FROM, MATCH_TO = 12.0, 110.0
MATCH_SAMPLES = int((MATCH_TO - MATCH_FROM) / MATCH) + 1


class Geometry:
    """Pixel places of the floor for one screen size, worked out once."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        # Per lane and point ahead: the pixels across the lane (its middle and 0.3 to either side).
        self.points = [[[self._pixel(lane_x(lane) + dx * LANE_WIDTH, j * SAMPLE) for dx in (-0.3, 0.0, 0.3)]
                        for j in range(SAMPLES)] for lane in range(LANES)]
        self.match = [[self._pixel(lane_x(lane) + 0.2 * LANE_WIDTH, MATCH_FROM + j * MATCH) for j in range(MATCH_SAMPLES)]
                      for lane in range(LANES)]
        # A trap block is 10 high: its middle, every third point.
        self.traps = [[self._pixel(lane_x(lane), j * SAMPLE, FLOOR_Z + 5.0) for j in range(0, SAMPLES, 3)] for lane in range(LANES)]

    def _pixel(self, x, y, z=FLOOR_Z):
        px, py, _ = project(self.width, self.height, x, y, z)
        return min(max(int(px), 0), self.width - 1), min(max(int(py), 0), self.height - 1), x, y


def is_trap_pixel(r, g, b):
    """Trap blocks glow pink: red as strong as blue, green about half of it."""
    return b >= 60 and abs(r - b) < 0.15 * b and 0.25 * b < g < 0.6 * b


def is_floor_pixel(r, g, b):
    """Floor tiles (and plates) show their palette colour; a hole shows black, or the backdrop's
    dim tint (about 0.2 : 0.16 : 0.3 whatever the beat makes of its brightness)."""
    if r < 22 and g < 22 and b < 22:
        return False
    if b >= 20 and abs(r - 0.67 * b) < 0.12 * b and abs(g - 0.53 * b) < 0.12 * b and b < 190:
        return False
    return True


class Reading:
    """What one screen shows: the rock, and each lane's points ahead as floor (True), hole
    (False) or hidden by the rock (None)."""

    def __init__(self, screen, geometry, previous_rock=None):
        self.screen = screen
        self.geometry = geometry
        self.rock = find_rock(screen, geometry, previous_rock)
        data, stride = screen.data, screen.stride
        rock = self.rock
        self.lanes = []
        for lane in range(LANES):
            values = []
            for across in geometry.points[lane]:
                floor = hole = 0
                for px, py, x, y in across:
                    if rock is not None and (rock.covers(px, py) or (x - rock.x) ** 2 + y * y < 81.0):
                        continue  # the rock and its shadow (about 6 units round) hide the floor
                    o = py * stride + 4 * px
                    if is_floor_pixel(data[o + 2], data[o + 1], data[o]):
                        floor += 1
                    else:
                        hole += 1
                values.append(None if floor + hole < 2 else floor > hole)
            self.lanes.append(values)
        self.traps = [self._read(geometry.traps[lane], is_trap_pixel) for lane in range(LANES)]
        # Floor or hole every half unit along each lane, a fifth of a lane beside its middle:
        # the holes' edges move exactly with the tiles (the tiles' texture slides over them).
        self.solid = [cleaned(self._read(geometry.match[lane], is_floor_pixel), 7) for lane in range(LANES)]

    def _read(self, points, test):
        """The test at each point, None where the rock covers it."""
        data, stride, rock = self.screen.data, self.screen.stride, self.rock
        values = []
        for px, py, _, _ in points:
            if rock is not None and rock.covers(px, py):
                values.append(None)
            else:
                o = py * stride + 4 * px
                values.append(test(data[o + 2], data[o + 1], data[o]))
        return values


def moved(before, now, expected, reach):
    """How many units the floor came towards the rock from one reading to the next: the shift
    of the lanes' holes that matches best, up to reach, the one nearest the expected among
    equals; None while no hole's edge is in sight."""
    edges = 0
    for lane in range(LANES):
        values = now.solid[lane]
        edges += sum(1 for i in range(1, MATCH_SAMPLES) if values[i] is not None and values[i - 1] is not None and values[i] != values[i - 1])
    if edges < 2:
        return None
    best, best_key = None, None
    for shift in range(0, int(reach / MATCH) + 2):
        cost = 0
        count = 0
        for lane in range(LANES):
            old, new = before.solid[lane], now.solid[lane]
            for i in range(0, MATCH_SAMPLES - shift):
                a, b = new[i], old[i + shift]
                if a is not None and b is not None:
                    count += 1
                    if a != b:
                        cost += 1
        if count < 60:
            continue
        key = (cost / count, abs(shift * MATCH - expected))
        if best_key is None or key < best_key:
            best, best_key = shift, key
    return None if best is None else best * MATCH


def rock_patches(screen, left, top, right, bottom, step):
    """The patches of touching rock pixels (grey with a purple tint, its rim more purple) in the
    rectangle, read every step pixels, each as a list of (x, y)."""
    data, stride = screen.data, screen.stride
    cells = set()
    for y in range(top, bottom, step):
        base = y * stride
        for x in range(left, right, step):
            o = base + 4 * x
            b = data[o]
            if b < 45:
                continue
            g = data[o + 1]
            r = data[o + 2]
            if b >= r >= g and b - g >= 5 and g * 5 >= b * 3:
                cells.add((x, y))
    if len(cells) > 4000:
        return []  # a menu page over the floor, no rock to find
    patches = []
    while cells:
        start = cells.pop()
        patch = [start]
        todo = [start]
        while todo:
            x, y = todo.pop()
            for dx in (-step, 0, step):
                for dy in (-step, 0, step):
                    neighbour = (x + dx, y + dy)
                    if neighbour in cells:
                        cells.remove(neighbour)
                        patch.append(neighbour)
                        todo.append(neighbour)
        patches.append(patch)
    return patches


def find_rock(screen, geometry, previous=None):
    """The rock, or None: a patch of rock pixels of about the rock's size (traps' edges and
    drinks' glasses show some such pixels too), the one nearest to where it was last, else the
    biggest. The rock rolls at 0.61 of the screen's height from the top and a trap throws it up
    to the top."""
    width, height = geometry.width, geometry.height
    step = max(1, height // 120)
    minimum = max(5, int((height * 0.035 / step) ** 2))
    largest = height * 0.17
    areas = []
    if previous is not None:
        reach = int(height * 0.12)
        areas.append((max(0, int(previous.screen_x) - reach), max(0, int(previous.screen_y) - reach),
                      min(width, int(previous.screen_x) + reach), min(height, int(previous.screen_y) + reach)))
    areas.append((0, int(height * 0.05), width, int(height * 0.70)))
    for left, top, right, bottom in areas:
        best = None
        for patch in rock_patches(screen, left, top, right, bottom, step):
            if len(patch) < minimum:
                continue
            x0, x1 = min(p[0] for p in patch), max(p[0] for p in patch)
            y0, y1 = min(p[1] for p in patch), max(p[1] for p in patch)
            if x1 - x0 > largest or y1 - y0 > largest:
                continue
            cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
            if previous is not None:
                key = -math.hypot(cx - previous.screen_x, cy - previous.screen_y) + len(patch) * 0.01
            else:
                key = len(patch)
            if best is None or key > best[0]:
                best = (key, cx, cy, max(x1 - x0, y1 - y0) / 2.0 + step)
        if best is not None:
            _, cx, cy, radius = best
            z = world_z_at(height, cy)
            _, _, depth = project(width, height, 0.0, 0.0, z)
            return Rock(world_x_at(width, height, cx, depth), z - ROCK_REST_Z, cx, cy, radius)
    return None


class Rock:
    """Where the rock shows: its x and height above its resting level in the world, its middle
    and radius on the screen."""

    def __init__(self, x, height, screen_x, screen_y, radius):
        self.x, self.height = x, height
        self.screen_x, self.screen_y, self.radius = screen_x, screen_y, radius

    def covers(self, px, py):
        """Pixels that the rock covers (with its rim) tell nothing of the floor."""
        return (px - self.screen_x) ** 2 + (py - self.screen_y) ** 2 <= (self.radius * 1.3) ** 2


def cleaned(values, shortest=3):
    """Runs of floor or hole shorter than a few points between two runs of the other are taken
    for what surrounds them: the dark lines between tiles, a light ray over a hole."""
    values = list(values)
    start = 0
    while start < len(values):
        end = start
        while end < len(values) and values[end] == values[start]:
            end += 1
        if values[start] is not None and end - start < shortest and start > 0 and end < len(values):
            before, after = values[start - 1], values[end]
            if before is not None and before == after:
                for i in range(start, end):
                    values[i] = before
        start = end
    return values


class Floor:
    """The floor seen so far, by lane and point counted from where the floor stood at the first
    reading, so that points the rock now covers, or that came too close to read, stay known."""

    def __init__(self):
        self.travelled = 0.0  # units of floor that came towards the rock since the first reading
        self.points = [dict() for _ in range(LANES)]
        self.traps = [dict() for _ in range(LANES)]
        self.speed = None  # units of floor per second of wall time, over the last half second
        self.previous = None
        self.last = None
        self.history = []
        self.matched = False

    def update(self, reading, now, matching=True):
        """Takes in a reading; matching False (while the title page fades out over the flat
        floor at the start) moves the floor by the speed alone."""
        if self.previous is not None:
            dt = max(now - self.last, 1e-3)
            expected = (self.speed or 90.0) * dt
            # The floor never comes faster than 160 units a second (speed 2.2 and a little).
            shift = moved(self.previous, reading, expected, 160.0 * dt) if matching else None
            self.matched = shift is not None
            self.travelled += expected if shift is None else shift
        self.previous, self.last = reading, now
        self.history.append((now, self.travelled))
        while len(self.history) > 2 and now - self.history[1][0] >= 0.5:
            self.history.pop(0)
        then, before = self.history[0]
        if now - then >= 0.25:
            self.speed = max(25.0, (self.travelled - before) / (now - then))
        base = self.travelled / SAMPLE
        for lane in range(LANES):
            points = self.points[lane]
            for j, value in enumerate(cleaned(reading.lanes[lane])):
                if value is not None:
                    points[int(round(base + j))] = value
            traps = self.traps[lane]
            for j, value in enumerate(reading.traps[lane]):
                if value is not None:
                    traps[int(round(base + 3 * j)) // 3] = value

    def hole(self, x, ahead):
        """Whether the point x, ahead units beyond the rock, lies over a hole (unknown points
        count as floor; the outer cells are holes)."""
        lane = lane_of(x)
        if lane < 0 or lane >= LANES:
            return True
        return self.points[lane].get(int(round((self.travelled + ahead) / SAMPLE)), True) is False

    def trap(self, x, ahead):
        """Whether a trap block under the rock at x, ahead units on, would throw it up."""
        lane = lane_of(x)
        if lane < 0 or lane >= LANES:
            return False
        traps = self.traps[lane]
        index = int(round((self.travelled + ahead) / SAMPLE)) // 3
        return traps.get(index, False) and (traps.get(index - 1, False) or traps.get(index + 1, False))

    def falls(self, x, ahead):
        """The game's fall test: all four points 1.2 around the centre over holes."""
        return (self.hole(x - 1.2, ahead) and self.hole(x + 1.2, ahead) and self.hole(x, ahead - 1.2)
                and self.hole(x, ahead + 1.2))

    def seen_to(self):
        return SEEN


# ---- What the rock can do ----------------------------------------------------------------------
# The planner counts in units of floor travelled (the floor comes towards the rock at 60 units a
# second of game time per unit of game speed: 1.5 at the start, 2.2 after 6.3 s). Per unit of
# floor the rock steers 100 / (60 x speed) units sideways (at speed 2.2 and above its own clock
# runs speed / 2.2 times as fast, so the ratio stays that of 2.2) and its jump takes the same
# share of its 0.6 s in the air: a jump covers 54 units of floor at the start and 79.2 later.

SLOW, FAST = 1.5, 2.2
STEP = 3.0  # units of floor per simulated step
JUMP_FORCE = 6.0
TRAP_FORCE = 10.0


def seconds_per_unit(speed):
    """Seconds of the rock's own clock per unit of floor travelled."""
    return 1.0 / (60.0 * min(speed, FAST))


def simulate(floor, speed, x, height, velocity, jumping, held, target, jump_at, delay, horizon):
    """How far (in units of floor) the rock gets before it falls, when from delay units on it
    steers to the target lane and jumps jump_at units after that (None: not at all)."""
    unit = seconds_per_unit(speed)
    lateral = 100.0 * unit * STEP
    fall_rate = 20.0 * unit * STEP
    goal = lane_x(target)
    jumped = jump_at is None
    ahead = 0.0
    while ahead < horizon:
        if ahead >= delay:
            direction = 0 if abs(goal - x) <= lateral * 0.5 else (1 if goal > x else -1)
            if not jumped and ahead >= delay + jump_at:
                jumped = True
                if not jumping:
                    velocity, jumping = JUMP_FORCE, True
        else:
            direction = held
        # A rock that rests on the floor bounces a little in every frame and is tested in
        # every other one; taken as tested always.
        resting = not jumping and height < 0.5 and abs(velocity) < 1.5
        if resting:
            height, velocity = 0.0, 0.0
        if (resting or (height <= 0.0 and velocity <= 0.0)) and floor.falls(x, ahead):
            return ahead
        if resting and floor.trap(x, ahead + 4.0):
            velocity, jumping = TRAP_FORCE, True
        if resting and velocity == 0.0:
            pass
        elif height >= 0.0:
            velocity -= fall_rate
        elif velocity < 0.0:
            jumping = False
            velocity *= -0.5
        x = max(-ROCK_LIMIT, min(ROCK_LIMIT, x + direction * lateral))
        height += velocity * fall_rate
        ahead += STEP
    return horizon


# ---- Playing -----------------------------------------------------------------------------------

JUMP_CHOICES = (None, 0.0, 8.0, 16.0, 26.0, 40.0)
# The input reaches the game a frame or two after the screen was read; every plan must hold
# with it coming that late, sooner and later.
DELAYS = (0.04, 0.1, 0.2)
PERIOD = 0.03


class Keys:
    """Real X key input through one running "xdotool -"."""

    def __init__(self):
        self.process = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True)
        self.held = None
        self.jump_down = None

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def steer(self, key):
        if key == self.held:
            return
        if self.held:
            self.send("keyup %s" % self.held)
        if key:
            self.send("keydown %s" % key)
        self.held = key

    def jump(self, now):
        """Space goes down now, and up once the rock is seen rising: a press and release within
        one frame is no press, and a frame may last long."""
        if self.jump_down is None:
            self.send("keydown space")
            self.jump_down = now

    def release(self, now, risen):
        if self.jump_down is not None and (risen or now - self.jump_down >= 0.4):
            self.send("keyup space")
            self.jump_down = None

    def close(self):
        self.steer(None)
        if self.jump_down is not None:
            self.send("keyup space")
        self.process.stdin.close()
        self.process.wait()


class Player:
    def __init__(self, width, height, debug=False):
        self.geometry = Geometry(width, height)
        self.floor = Floor()
        self.rock = None
        self.rising = False
        self.flight_top = 0.0
        self.start = time.monotonic()
        self.fast = False
        self.matched_speeds = []
        self.slow_speed = None
        self.debug = debug

    def game_speed(self, now):
        """1.5 until the speed-up, then 2.2. The speed-up comes 6.3 s into the game and the
        player starts within its first second, so not before 5 s of play; then the floor comes
        a half faster than it came in the seconds before (90 units a second before, 132 after,
        both fewer on a busy machine, whose frames take longer than the game counts)."""
        played = now - self.start
        speed = self.floor.speed
        if self.floor.matched and speed is not None and 2.5 <= played < 5.0:
            self.matched_speeds.append(speed)
        if not self.fast and played >= 5.0:
            if self.slow_speed is None and len(self.matched_speeds) >= 5:
                self.slow_speed = sorted(self.matched_speeds)[len(self.matched_speeds) // 2]
            limit = 1.3 * self.slow_speed if self.slow_speed else 112.0
            if played > 8.0 or (speed is not None and speed > limit):
                self.fast = True
        return FAST if self.fast else SLOW

    def vertical(self, rock):
        """(height, velocity, jumping) of the rock from its height now and before."""
        height = max(rock.height, 0.0)
        previous = self.rock.height if self.rock is not None else height
        if height <= 2.5:
            self.flight_top = 0.0
            return 0.0, 0.0, False
        if height > previous + 0.2:
            self.rising = True
        elif height < previous - 0.2:
            self.rising = False
        self.flight_top = max(self.flight_top, height)
        force = JUMP_FORCE if self.flight_top <= 19.0 else TRAP_FORCE
        speed = math.sqrt(max(force * force - 2.0 * height, 0.0))
        return height, speed if self.rising else -speed, True

    def choose(self, rock, held, now, dive):
        speed = self.game_speed(now)
        per_second = self.floor.speed or 60.0 * speed
        height, velocity, jumping = self.vertical(rock)
        horizon = min(self.floor.seen_to(), 150.0)
        current = min(range(LANES), key=lambda lane: abs(lane_x(lane) - rock.x))
        if dive:
            # The nearest hole, on the ground.
            best = None
            for lane in range(LANES):
                reach = simulate(self.floor, speed, rock.x, 0.0, 0.0, False, held, lane, None, 0.0, horizon)
                if best is None or reach + 8.0 * abs(lane - current) < best[0]:
                    best = (reach + 8.0 * abs(lane - current), lane, None)
            return best[1], False
        best = None
        for target in range(LANES):
            for jump_at in JUMP_CHOICES:
                reach = min(simulate(self.floor, speed, rock.x, height, velocity, jumping, held, target, jump_at, delay * per_second, horizon)
                            for delay in DELAYS)
                # Far enough beats everything; then fewer lanes to cross, no jump, a later jump.
                cost = abs(target - current) * 1.0 + (1.5 if jump_at is None else jump_at * 0.01)
                key = (min(reach, horizon - STEP), -cost)
                if best is None or key > best[0]:
                    best = (key, target, jump_at)
        if self.debug:
            print("%.2f x %.1f h %.1f v %.1f %s speed %.1f (%.0f/s) horizon %.0f -> lane %d jump %s reach %.0f" % (
                now - self.start, rock.x, height, velocity, "air" if jumping else "floor", speed, per_second, horizon,
                best[1], best[2], best[0][0]))
        return best[1], best[2] == 0.0

    def steer_key(self, rock, target, held, per_second):
        """Left, Right or nothing for the target lane, stopping early by what the rock moves in
        the time the input takes."""
        goal = lane_x(target)
        coming = rock.x + (held == "Right") * 100.0 * DELAYS[1] - (held == "Left") * 100.0 * DELAYS[1]
        if abs(goal - coming) < 3.0:
            return None
        return "Right" if goal > coming else "Left"


def play(seconds, limit, debug=False):
    """Starts a game from the title page (START GAME, clicked again while the title page still
    shows) and plays it until the results page shows: keeps the rock on the floor for the given
    seconds (wall time), then steers it into the nearest hole. The floor is flat for the first
    five seconds of a game, so playing starts at once, while the title page fades out. True once
    the results page showed."""
    if not e2e_screen.wait("not-title", 60, ["click:upper"], 4.0):
        return False
    keys = Keys()
    first = Screen()
    player = Player(first.width, first.height, debug)
    start = time.monotonic()
    results = 0
    recent = []
    readings = 0
    lost = 0
    last = 0.0
    try:
        while time.monotonic() - start < limit:
            # Readings a little more often than the game draws frames on a busy machine; more
            # would take the processor from the game.
            pause = PERIOD - (time.monotonic() - last)
            if pause > 0:
                time.sleep(pause)
            last = time.monotonic()
            screen = Screen()
            now = time.monotonic()
            readings += 1
            if debug:
                print("#%d %.2f" % (readings, now - start))
            # With E2E_DEBUG the last 150 screens are kept, written to the output folder when
            # the results page shows, to see where the rock fell.
            if debug:
                recent.append(screen)
                del recent[:-150]
            if PAGES["results"](screen):
                results += 1
                if results >= 2:
                    if debug and os.environ.get("E2E_OUT"):
                        for index, kept in enumerate(recent):
                            kept.save(os.path.join(os.environ["E2E_OUT"], "debug-%03d.png" % index))
                    print("results page after %.1f s of play (%d screen readings, rock not found in %d)" % (now - start, readings, lost))
                    return True
                continue
            results = 0
            reading = Reading(screen, player.geometry, player.rock)
            player.floor.update(reading, now, now - start > 1.5)
            rock = reading.rock
            keys.release(now, rock is not None and rock.height > 3.0)
            if rock is None:
                # Not steered blind: a key held on would carry the rock on while unseen.
                lost += 1
                keys.steer(None)
                continue
            dive = now - start >= seconds
            target, jump = player.choose(rock, {"Left": -1, "Right": 1}.get(keys.held, 0), now, dive)
            player.rock = rock
            keys.steer(player.steer_key(rock, target, keys.held, player.floor.speed))
            if jump:
                keys.jump(now)
    finally:
        keys.close()
    print("no results page within %d s of play" % limit)
    e2e_screen.keep_missed(Screen(), "results-after-play")
    return False
