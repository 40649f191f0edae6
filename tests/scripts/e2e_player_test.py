"""The end-to-end player's picture of the game, against hand-worked cases of the game's rules:
the camera, the rock's jump (up 6, gravity 20, height 20 x that a second, 0.6 s in the air), its
steering (100 units a second), the floor's speed (60 units a second per unit of game speed), the
fall test (all four points 1.2 round the rock over holes) and a trap's throw (10)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_player as player  # noqa: E402


class Floor(player.Floor):
    """A floor of holes given as (lane, from, to) in units ahead of the rock, and traps as
    (lane, at)."""

    def __init__(self, holes=(), traps=()):
        super().__init__()
        for lane in range(player.LANES):
            for index in range(-10, 400):
                ahead = index * player.SAMPLE
                self.points[lane][index] = not any(l == lane and a <= ahead < b for l, a, b in holes)
        for lane, at in traps:
            for index in range(int(at / player.SAMPLE) // 3 - 1, int((at + 20) / player.SAMPLE) // 3 + 1):
                self.traps[lane][index] = True


ALL_LANES = tuple(range(player.LANES))


def reach(floor, speed, x=None, target=2, jump_at=None, delay=0.0, horizon=300.0):
    return player.simulate(floor, speed, player.lane_x(2) if x is None else x, 0.0, 0.0, False, 0, target, jump_at, delay, horizon)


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


class RockTest(unittest.TestCase):
    def test_a_full_row_of_holes_ahead_is_fallen_into_without_a_jump(self):
        floor = Floor([(lane, 30.0, 54.0) for lane in ALL_LANES])
        # All four points over the hole from 31.2 on (the one 1.2 behind the middle last).
        self.assertGreaterEqual(reach(floor, player.FAST), 31.2)
        self.assertLessEqual(reach(floor, player.FAST), 31.2 + player.STEP)

    def test_a_jump_covers_54_units_at_the_start_and_79_after_the_speed_up(self):
        # 0.6 s in the air: 0.6 x 60 x 1.5 = 54 and 0.6 x 60 x 2.2 = 79.2 units of floor; in
        # steps like the game's frames (speed first, then height) it lands up to a step sooner.
        floor = Floor([(lane, 6.0, 66.0) for lane in ALL_LANES])
        self.assertGreaterEqual(reach(floor, player.FAST, jump_at=0.0), 300.0)
        # Above 2.2 the rock's clock runs speed / 2.2 times as fast: the same 79.2 at 2.4.
        short = Floor([(lane, 6.0, 84.0) for lane in ALL_LANES])
        self.assertEqual(reach(short, 2.4, jump_at=0.0), reach(short, player.FAST, jump_at=0.0))
        landing = reach(floor, player.SLOW, jump_at=0.0)
        self.assertGreaterEqual(landing, 54.0 - player.STEP)
        self.assertLessEqual(landing, 54.0 + player.STEP)

    def test_a_jump_that_comes_too_late_lands_in_the_hole(self):
        floor = Floor([(lane, 10.0, 100.0) for lane in ALL_LANES])
        self.assertLess(reach(floor, player.FAST, jump_at=0.0, delay=5.0), 100.0)

    def test_steering_to_the_next_lane_takes_13_units_at_the_speed_up(self):
        # From lane 2's middle (-10.92) until the point 1.2 to its right lies in lane 3 (x -1.2):
        # 9.72 units sideways at 100 / 132 units per unit of floor, 12.8 units of floor; a hole
        # has all four points over it from 1.2 past its start.
        self.assertGreaterEqual(reach(Floor([(2, 12.0, 200.0)]), player.FAST, target=3), 300.0)
        self.assertLess(reach(Floor([(2, 8.0, 200.0)]), player.FAST, target=3), 20.0)
        self.assertLess(reach(Floor([(2, 14.0, 200.0)]), player.FAST, target=2), 20.0)

    def test_one_point_over_floor_keeps_the_rock_up(self):
        floor = Floor([(2, 0.0, 200.0)])
        self.assertFalse(floor.falls(-1.0, 50.0))  # x + 1.2 lies in lane 3
        self.assertTrue(floor.falls(-1.3, 50.0))

    def test_a_trap_throws_the_rock_over_a_gap_a_jump_cannot_cross(self):
        # Thrown up with 10: 1.0 s in the air, 132 units of floor after the speed-up.
        gap = [(lane, 30.0, 120.0) for lane in ALL_LANES]
        self.assertGreaterEqual(reach(Floor(gap, [(2, 16.0)]), player.FAST), 300.0)
        self.assertLess(reach(Floor(gap), player.FAST, jump_at=10.0), 120.0)


class CleanedTest(unittest.TestCase):
    def test_short_runs_take_what_surrounds_them(self):
        F, H = True, False
        self.assertEqual(player.cleaned([F, F, H, H, F, F]), [F] * 6)  # the dark line between two tiles
        self.assertEqual(player.cleaned([H, H, F, H, H]), [H] * 5)  # a light ray over a hole
        self.assertEqual(player.cleaned([F, H, H, H, F]), [F, H, H, H, F])  # a hole of three points stays
        self.assertEqual(player.cleaned([H, F, F]), [H, F, F])  # runs at the ends stay
        self.assertEqual(player.cleaned([F, H, None, F]), [F, H, None, F])


if __name__ == "__main__":
    unittest.main()
