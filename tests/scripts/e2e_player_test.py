"""The end-to-end player's picture of the game, against hand-worked cases of the game's rules:
the camera, the rock's flight (up 6, gravity 20, height 20 x velocity a second, a landing halves
and turns the velocity), its steering (100 units a second), the floor's speed (60 units a second
per unit of game speed), the fall test (all four points 1.2 round the rock over holes), a trap's
throw (10, when the spheres of 6.6 and 7.9 touch), the rows read from the tiles' edges, and the
rock found on a screen."""
import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_player as player  # noqa: E402

ALL_LANES = tuple(range(player.LANES))
FLOOR, HOLE = "#", "."


def floor_of(rows, traps=()):
    """A floor whose rows (24 units each, row 0 from the rock on) are given as texts of six
    lanes, "#" floor and "." hole; rows not given are floor. Traps as (row, lane)."""
    floor = player.Floor()
    floor.travelled = 0.0
    for row, text in rows.items():
        floor.tiles[row] = [1 if c == FLOOR else 0 for c in text]
    for row, lane in traps:
        floor.traps.setdefault(row, [False] * player.LANES)[lane] = True
    return floor


# A resting rock bounces a little in every frame and is tested for a fall when below its rest
# and not rising: in one frame of three here, so a fall shows within three frames' floor.
TESTED_WITHIN = 3 * 60.0 * player.FAST / 40.0


def reach(floor, fast, x=None, target=2, jump_at=None, again=None, delay=0.0, goal=None):
    """How far the rock gets on the floor with one move, at the start's speed or after the
    speed-up: steering to the target lane's middle (or to goal)."""
    grid = player.Grid(floor, -10.0, 400.0)
    never = player.NEVER
    result = player.simulate(grid, 10.0 if fast else 0.0, player.lane_x(2) if x is None else x, 0.0, 0.0, False, 0,
                             np.array([player.lane_x(target) if goal is None else goal]), np.array([never if jump_at is None else jump_at]),
                             np.array([never if again is None else again]), np.array([delay]), np.array([0.0]), 390.0)
    return float(result[0])


class CameraTest(unittest.TestCase):
    def test_the_point_the_camera_looks_at_is_the_screen_middle(self):
        # The camera at (0, -70, 51) looks along (0, 70, -51): (0, 0, 0) lies on its axis.
        x, y, depth = player.project(400, 300, 0.0, 0.0, 0.0)
        self.assertAlmostEqual(x, 200.0, places=6)
        self.assertAlmostEqual(y, 150.0, places=6)
        self.assertAlmostEqual(depth, (70.0 ** 2 + 51.0 ** 2) ** 0.5, places=4)

    def test_a_floor_point_shows_where_the_55_degree_camera_puts_it(self):
        # (10.92, 0, -20), lane 3's middle on the floor, is (10.92, 70, -71) from the camera:
        # 98.385 deep and 16.165 below its axis; 1 / tan(27.5 degrees) = 1.92098, so on a
        # 400 x 300 screen x = (1 + 1.92098 x 0.75 x 10.92 / 98.385) x 200 = 231.98 and
        # y = (1 + 1.92098 x 16.165 / 98.385) x 150 = 197.34.
        x, y, depth = player.project(400, 300, 10.92, 0.0, -20.0)
        self.assertAlmostEqual(depth, 98.385, places=2)
        self.assertAlmostEqual(x, 231.98, places=1)
        self.assertAlmostEqual(y, 197.34, places=1)

    def test_the_screen_row_gives_back_the_height(self):
        for z in (-20.0, -13.4, 0.0, 30.0):
            _, y, _ = player.project(320, 240, 0.0, 0.0, z)
            self.assertAlmostEqual(player.world_z_at(240, y), z, places=4)

    def test_lanes_lie_side_by_side_from_minus_three_tiles(self):
        self.assertEqual([player.lane_of(player.lane_x(lane)) for lane in ALL_LANES], list(ALL_LANES))
        self.assertEqual(player.lane_of(-3.0 * 21.84 - 0.01), -1)
        self.assertEqual(player.lane_of(3.0 * 21.84 + 0.01), 6)


class FlightTest(unittest.TestCase):
    def test_a_jump_tops_18_at_0_3_s_lands_at_0_6_s_and_bounces_with_3(self):
        flight = player.Flight(-10.0)
        self.assertEqual(flight.at(0.0), (0.0, 0.0, False))
        self.assertTrue(flight.jump(0.0, player.JUMP_FORCE))
        # 20 x 6 x 0.3 - 200 x 0.3^2 = 18, velocity 6 - 20 x 0.3 = 0.
        height, velocity, jumping = flight.at(0.3)
        self.assertAlmostEqual(height, 18.0, places=6)
        self.assertAlmostEqual(velocity, 0.0, places=6)
        self.assertTrue(jumping)
        self.assertTrue(flight.at(0.599)[2])
        # Landed at -6: up again with 3 (4.5 high, 0.3 s), no longer jumping.
        height, velocity, jumping = flight.at(0.6 + 0.075)
        self.assertAlmostEqual(height, 20.0 * 3.0 * 0.075 - 200.0 * 0.075 ** 2, places=6)
        self.assertAlmostEqual(velocity, 1.5, places=6)
        self.assertFalse(jumping)

    def test_the_drop_in_from_100_lands_after_0_707_s_and_bounces_25_high(self):
        # 100 = 200 t^2: t = 0.7071, velocity -14.142; up again with 7.071, top after 0.3536 s:
        # 20 x 7.071 x 0.3536 - 200 x 0.3536^2 = 25.
        flight = player.Flight(0.0)
        self.assertAlmostEqual(flight.at(0.5)[0], 100.0 - 200.0 * 0.25, places=6)
        self.assertTrue(flight.at(0.7)[2])
        height, velocity, jumping = flight.at(math.sqrt(0.5) + 7.0711 / 20.0)
        self.assertAlmostEqual(height, 25.0, places=3)
        self.assertAlmostEqual(velocity, 0.0, places=3)
        self.assertFalse(jumping)

    def test_no_jump_starts_in_the_air_of_a_jump_but_one_starts_in_its_bounce(self):
        flight = player.Flight(-10.0)
        flight.jump(0.0, player.JUMP_FORCE)
        self.assertFalse(flight.jump(0.3, player.JUMP_FORCE))
        self.assertAlmostEqual(flight.at(0.3)[0], 18.0, places=6)
        # In the bounce at 0.675 the rock is 4.5 - 200 x 0.075^2 ... = 3.375 up; it jumps from there.
        self.assertTrue(flight.jump(0.675, player.JUMP_FORCE))
        self.assertAlmostEqual(flight.at(0.975)[0], 3.375 + 18.0, places=6)

    def test_a_jump_is_timed_by_the_heights_seen_in_it(self):
        # Reckoned to begin at 0.07; it began at 0.02 from 3 up (in a bounce): seen at 0.1 and
        # 0.2 it is 3 + 120 t - 200 t^2 high, t from 0.02. Its landing then is at
        # 0.02 + (120 + sqrt(14400 + 2400)) / 400 = 0.644, not at 0.07 + 0.6.
        flight = player.Flight(-10.0)
        flight.jump(0.07, player.JUMP_FORCE)
        for now in (0.1, 0.2, 0.3):
            t = now - 0.02
            flight.seen(now, 3.0 + 120.0 * t - 200.0 * t * t)
        self.assertAlmostEqual(flight.start, 0.02, delta=0.006)
        self.assertAlmostEqual(flight.height, 3.0, delta=0.3)
        self.assertTrue(flight.at(0.63)[2])
        self.assertFalse(flight.at(0.66)[2])

    def test_a_jump_seen_on_the_floor_did_not_start_and_may_be_pressed_again(self):
        # At 0.08 a jump begun at 0 would be 7.36 up; the rock is seen resting.
        flight = player.Flight(-10.0)
        flight.jump(0.0, player.JUMP_FORCE)
        flight.seen(0.08, 0.5)
        self.assertFalse(flight.at(0.08)[2])
        self.assertTrue(flight.jump(0.09, player.JUMP_FORCE))
        # Seen a little low in the air it did start.
        flight = player.Flight(-10.0)
        flight.jump(0.0, player.JUMP_FORCE)
        flight.seen(0.08, 4.0)
        self.assertTrue(flight.at(0.08)[2])
        # Seen in the bounce of the landing it pressed in (up with 3 from 0, 4.5 high at most,
        # where a jump is 10 up 0.15 s after its start) it did not; late in a jump the rock is
        # low again, and that is no sign.
        flight = player.Flight(-10.0)
        flight.jump(0.0, player.JUMP_FORCE)
        flight.seen(0.05, 0.0 + 20.0 * 3.0 * 0.05 - 200.0 * 0.05 ** 2)
        flight.seen(0.15, 20.0 * 3.0 * 0.15 - 200.0 * 0.15 ** 2)
        self.assertFalse(flight.at(0.15)[2])
        flight = player.Flight(-10.0)
        flight.jump(0.0, player.JUMP_FORCE)
        for now in (0.1, 0.3, 0.55):
            flight.seen(now, 120.0 * now - 200.0 * now * now)
        self.assertTrue(flight.at(0.55)[2])

    def test_a_throw_is_taken_from_the_height_seen_when_it_began_after_the_rock_was_low(self):
        # 32 high on the way up with 10: 200 t - 200 t^2 = 32 gives t = 0.2; the top (50) is
        # 0.3 s later.
        flight = player.Flight(-10.0)
        flight.seen(4.0, 0.0)
        flight.seen(4.5, 32.0)
        self.assertAlmostEqual(flight.at(4.8)[0], 50.0, places=6)
        self.assertTrue(flight.at(4.8)[2])
        # Low 0.1 s before: no throw reaches 32 in that time, so that was not the rock.
        flight = player.Flight(-10.0)
        flight.seen(4.4, 0.0)
        flight.seen(4.5, 32.0)
        self.assertEqual(flight.at(4.8), (0.0, 0.0, False))


class SimulationTest(unittest.TestCase):
    def test_a_full_row_of_holes_ahead_is_fallen_into_without_a_jump(self):
        # Row 2 (48..72) is all holes: all four points over it from 49.2 on.
        floor = floor_of({2: "......"})
        for fast in (False, True):
            self.assertGreaterEqual(reach(floor, fast), 49.2)
            self.assertLessEqual(reach(floor, fast), 49.2 + TESTED_WITHIN)

    def test_a_jump_covers_54_units_at_the_start_and_79_after_the_speed_up(self):
        # 0.6 s in the air: 0.6 x 60 x 1.5 = 54 and 0.6 x 60 x 2.2 = 79.2 units of floor.
        # Holes from 6 to 72 (rows 1 and 2 and the row part before them): a jump at once
        # lands on row 3 after the speed-up, but in row 2 at the start.
        floor = floor_of({1: "......", 2: "......"})
        self.assertGreaterEqual(reach(floor, True, jump_at=0.0), 390.0)
        self.assertLess(reach(floor, False, jump_at=0.0), 72.0)
        self.assertGreaterEqual(reach(floor, False, jump_at=0.0), 54.0 - 2.3)

    def test_a_jump_that_comes_too_late_lands_in_the_hole(self):
        floor = floor_of({1: "......", 2: "......"})
        self.assertGreaterEqual(reach(floor, True, jump_at=0.0), 390.0)
        # 0.25 s later the floor has come 33 units more: 24 + 33 > 48 means in the air over the
        # start of the gap is too late; it falls at the gap's start.
        self.assertLess(reach(floor, True, jump_at=0.0, delay=0.25), 72.0)

    def test_a_jump_again_in_the_bounce_crosses_a_second_gap(self):
        # A gap at row 1 and another at rows 4 and 5 (96..144): the first jump lands on row 3
        # (79.2 after the speed-up) and its bounce (up with 3, 0.3 s, 39.6 units of floor) in
        # row 4; a second jump from the landing lands at 158.4, on row 6.
        floor = floor_of({1: "......", 4: "......", 5: "......"})
        self.assertLess(reach(floor, True, jump_at=0.0), 144.0)
        self.assertGreaterEqual(reach(floor, True, jump_at=0.0, again=0.0), 390.0)

    def test_steering_across_four_lanes_takes_70_units_of_floor_at_the_speed_up(self):
        # From lane 2's middle (-10.92) until the point 1.2 to its left lies in lane 5 (x 42.48):
        # 53.4 units sideways at 100 a second while the floor comes 132 a second: 70.5 units of
        # floor. Lanes 0 to 4 holes from row 3 (72) on: in time; from row 2 (48) on: not (there
        # the rock is at 26.4, in lane 4).
        self.assertGreaterEqual(reach(floor_of({row: ".....#" for row in range(3, 16)}), True, target=5), 390.0)
        self.assertLess(reach(floor_of({row: ".....#" for row in range(2, 16)}), True, target=5), 72.0)

    def test_one_point_over_floor_keeps_the_rock_up(self):
        # Lane 2 (-21.84..0) a hole and lane 3 floor: at x -1.0 the point x + 1.2 lies in lane 3.
        holes = {row: "##.###" for row in range(0, 20)}
        self.assertGreaterEqual(reach(floor_of(holes), True, x=-1.0, goal=-1.0), 390.0)
        self.assertLessEqual(reach(floor_of(holes), True, x=-1.3, goal=-1.3), TESTED_WITHIN)

    def test_a_trap_throws_the_rock_over_a_gap_a_jump_cannot_cross(self):
        # Thrown up with 10: 1.0 s in the air, 132 units of floor after the speed-up; rows 2 to
        # 5 (48..144) are holes, 96 units, more than a jump's 79.
        gap = {row: "......" for row in range(2, 6)}
        self.assertGreaterEqual(reach(floor_of(gap, [(1, 2)]), True), 390.0)
        self.assertLess(reach(floor_of(gap), True, jump_at=0.1), 144.0)

    def test_a_trap_throws_once_its_middle_is_nearer_than_10_and_within_14_4(self):
        # The block on row 1 of lane 2 has its middle 36 ahead of where the rock is now.
        grid = player.Grid(floor_of({}, [(1, 2)]), -10.0, 100.0)
        middle = player.lane_x(2)
        cases = [(36.0 - 10.5, middle, False), (36.0 - 9.5, middle, True), (36.0, middle + 14.0, True),
                 (36.0, middle - 14.9, False), (36.0 + 12.0, middle, True), (36.0 + 14.9, middle, False)]
        for ahead, x, thrown in cases:
            self.assertEqual(bool(grid.trapped(np.array([x]), np.array([ahead]))[0]), thrown, (ahead, x))

    def test_a_trap_in_the_next_lane_throws_a_rock_within_14_4_of_its_middle(self):
        # Lane 3's block is 21.84 from lane 2's middle: out of reach; at x -4 the rock is 14.92
        # across from it, at x -3 13.92: in reach.
        gap = {row: "......" for row in range(2, 6)}
        self.assertLess(reach(floor_of(gap, [(1, 3)]), True), 144.0)
        self.assertLess(reach(floor_of(gap, [(1, 3)]), True, x=-4.0, goal=-4.0), 144.0)
        self.assertGreaterEqual(reach(floor_of(gap, [(1, 3)]), True, x=-3.0, goal=-3.0), 390.0)


class Lanes:
    """A reading made by hand: each lane's points every unit from BEHIND to SEEN."""

    def __init__(self, holes, travelled=0.0, unknown=()):
        self.ys = np.arange(player.BEHIND, player.SEEN + 0.5, player.SAMPLE)
        self.points = np.ones((player.LANES, self.ys.size), np.int8)
        for lane, start, end in holes:
            self.points[lane][(self.ys + travelled >= start) & (self.ys + travelled < end)] = 0
        for lane, start, end in unknown:
            self.points[lane][(self.ys >= start) & (self.ys < end)] = -1
        self.traps = np.zeros((player.LANES, self.ys.size), bool)


class FloorTest(unittest.TestCase):
    def test_the_rows_begin_where_the_tiles_edges_are(self):
        # Holes of whole tiles from 24 k - 7 on: the offset is 7.
        holes = [(lane, 24.0 * k - 7.0, 24.0 * k + 17.0) for lane, k in ((0, 2), (2, 1), (3, 4), (5, 3))]
        self.assertAlmostEqual(player.row_offset(Lanes(holes).points, Lanes(holes).ys), 7.0, delta=0.6)

    def test_dark_lines_and_rays_are_no_edges(self):
        # Runs of two points of hole on the floor (a dark line), of floor in a hole (a ray).
        reading = Lanes([(lane, 24.0 * k + 5.0, 24.0 * k + 7.0) for lane in ALL_LANES for k in range(6)])
        self.assertIsNone(player.row_offset(reading.points, reading.ys))
        self.assertEqual(player.runs([1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1], range(14)), [[1, 0, 13, 14]])
        self.assertEqual(player.runs([0] * 6 + [1, 1] + [0] * 6, range(14)), [[0, 0, 13, 14]])

    def test_the_tiles_under_the_rock_are_kept_from_when_they_were_ahead(self):
        floor = player.Floor()
        # Lane 2's tile from 17 to 41 is a hole; then the floor comes 20 units and the rock
        # hides everything within 10 of it: the hole now lies from -3 to 21.
        holes = [(2, 17.0, 41.0), (0, 65.0, 89.0), (4, 89.0, 113.0)]
        floor.update(Lanes(holes), 0.0)
        came = floor.update(Lanes(holes, 20.0, [(lane, -10.0, 10.0) for lane in ALL_LANES]), 20.0)
        self.assertAlmostEqual(came, 20.0, delta=0.6)
        self.assertEqual(floor.tiles[floor.row_at(0.0)], [1, 1, 0, 1, 1, 1])
        self.assertEqual(floor.tiles[floor.row_at(25.0)], [1, 1, 1, 1, 1, 1])

    def test_a_tile_seen_before_it_came_near_keeps_what_it_was_seen_as(self):
        # Lane 2's tile at 41..65 is a hole, seen so while it is ahead; 24 units later it lies
        # at 17..41, within 20 of the rock, where sparks and texts over it read as floor: it
        # stays a hole. Lane 4's tile there was never seen (hidden): now it is taken.
        holes = [(2, 41.0, 65.0), (0, 65.0, 89.0), (5, 89.0, 113.0)]
        floor = player.Floor()
        floor.update(Lanes(holes, unknown=[(4, 41.0, 65.0)]), 0.0)
        floor.update(Lanes([(0, 65.0, 89.0), (5, 89.0, 113.0), (4, 41.0, 65.0)], 24.0), 24.0)
        self.assertEqual(floor.tiles[floor.row_at(20.0)], [1, 1, 0, 1, 0, 1])

    def test_the_edges_correct_the_expected_travel_but_not_when_far_off(self):
        holes = [(2, 17.0, 41.0), (0, 65.0, 89.0), (4, 89.0, 113.0)]
        for expected, came in ((16.0, 20.0), (12.5, 20.0), (11.0, 11.0), (30.0, 30.0)):
            # 4 or 7.5 short: the edges are taken; 9 short or 10 over (near half a row): they may
            # belong to the row before or after, and the expectation stands once.
            floor = player.Floor()
            floor.update(Lanes(holes), 0.0)
            before = floor.travelled
            floor.update(Lanes(holes, 20.0), expected)
            self.assertAlmostEqual(floor.travelled - before, came, delta=0.6)
            # The floor comes as expected, and is as far off again: twice in a row means the
            # expectation was wrong all along, and the edges are taken.
            floor.update(Lanes(holes, 20.0 + expected), expected)
            self.assertAlmostEqual(floor.travelled - before, 20.0 + expected, delta=0.6)


class RockTest(unittest.TestCase):
    def screen(self, discs, width=320, height=240):
        """A black screen with discs of the rock's grey-purple at world (x, height) places."""
        screen = player.Screen.__new__(player.Screen)
        screen.width, screen.height, screen.stride = width, height, width * 4
        pixels = np.zeros((height, width, 4), np.uint8)
        ys, xs = np.mgrid[0:height, 0:width]
        for x, h, radius in discs:
            px, py, _ = player.project(width, height, x, 0.0, player.ROCK_REST_Z + h)
            inside = (xs - px) ** 2 + (ys - py) ** 2 <= radius ** 2
            pixels[inside] = (120, 100, 110, 0)  # blue, green, red
        screen.data = pixels.tobytes()
        return screen

    def find(self, screen, expected=None):
        r, g, b = player.channels(screen)
        return player.find_rock(r, g, b, player.Geometry(screen.width, screen.height), expected, 0.0)

    def test_the_rock_is_found_where_it_rests_and_where_it_flies(self):
        for x, h in ((10.92, 0.0), (-43.68, 0.0), (-20.0, 18.0)):
            rock = self.find(self.screen([(x, h, 12)]))
            self.assertIsNotNone(rock)
            self.assertAlmostEqual(rock.x, x, delta=1.0)
            self.assertAlmostEqual(rock.height, h, delta=1.0)

    def test_near_where_it_is_expected_it_wins_over_a_bigger_patch(self):
        # Both patches lie within the 12 units searched round -28; the nearer wins.
        screen = self.screen([(-30.0, 0.0, 12), (-18.0, 0.0, 13)])
        self.assertAlmostEqual(self.find(screen).x, -18.0, delta=1.5)
        self.assertAlmostEqual(self.find(screen, (-28.0, 0.0)).x, -30.0, delta=1.0)

    def test_nothing_of_the_rocks_colour_is_no_rock(self):
        self.assertIsNone(self.find(self.screen([])))
        self.assertIsNone(self.find(self.screen([(10.92, 0.0, 12)]), (-40.0, 0.0)))


if __name__ == "__main__":
    unittest.main()
