// Tests of the dance floor: heights and rows, scrolling and texture slides, the palette cycle,
// the tile colours and the beat pulse.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "engine/graphics/coreGL.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
// The floor is made in the constructor body, after the base class has been built, and released
// before the base is torn down, so its GL buffers exist only while the base's engine does.
class cBackgroundTest : public cGameTest
{
protected:
    cBackgroundTest() { m_floor = std::make_unique<cBackground>(); }
    ~cBackgroundTest() override { m_floor.reset(); }

    // The heights of one row as the GPU buffer holds them.
    std::vector<float> BufferRow(int row) const
    {
        // A row is 32 heights of four bytes, hence 128 bytes: row 30 starts at byte 3840. Reading
        // the buffer back shows whether an update reached GL and not just the table in memory.
        std::vector<float> values(32u);
        const coreVertexBuffer* buffer = m_floor->GetFloorModel()->GetVertexBuffer(1u);
        glBindBuffer(GL_ARRAY_BUFFER, buffer->GetBuffer());
        glGetBufferSubData(GL_ARRAY_BUFFER, row * 128, 128, values.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0u);
        coreDataBuffer::Unbind(GL_ARRAY_BUFFER, false);
        return values;
    }

    std::unique_ptr<cBackground> m_floor;
};

// Compares without tolerance, which works because a tile is expected to hold a palette entry's
// exact values.
bool Equal(const coreVector3& first, const coreVector3& second)
{
    return first.x == second.x && first.y == second.y && first.z == second.z;
}

// Checks the colour rules of a whole floor: no tile like the one before, none like the one below
// (from row 1), never entry 0 first, rows repeating every 20, brightness in range.
void ExpectTileRules(const coreVector4* tiles, const coreVector3* palette)
{
    EXPECT_FALSE(Equal(tiles[0].xyz(), palette[0]));
    for (int tile = 0; tile < FLOOR_TILES; ++tile)
    {
        const int row = tile / FLOOR_CELLS;
        // Neighbours are checked in the first 20 rows only, since later rows must be copies of
        // them. The previous tile may lie in the row before: tile 8, the first of row 1, is
        // compared with tile 7.
        if (tile > 0 && row < FLOOR_COLOR_PERIOD)
        {
            EXPECT_FALSE(Equal(tiles[tile].xyz(), tiles[tile - 1].xyz())) << tile;
        }
        if (row >= 1 && row < FLOOR_COLOR_PERIOD)
        {
            EXPECT_FALSE(Equal(tiles[tile].xyz(), tiles[tile - FLOOR_CELLS].xyz())) << tile;
        }
        // Maps a tile to its counterpart in the first period: tile 165 is cell 5 of row 20 and
        // must equal tile 5. Tiles of the first period are compared with themselves.
        const coreVector4& source = tiles[(row % FLOOR_COLOR_PERIOD) * FLOOR_CELLS + tile % FLOOR_CELLS];
        EXPECT_TRUE(Equal(tiles[tile].xyz(), source.xyz()) && tiles[tile].w == source.w) << tile;
        // The brightness is 0.9 to 1.0 times 0.83, so about 0.747 to 0.83, with a little slack for
        // rounding.
        EXPECT_GE(tiles[tile].w, 0.9f * 0.83f - 1e-6f);
        EXPECT_LE(tiles[tile].w, 0.83f + 1e-6f);
    }
}
}

TEST_F(cBackgroundTest, StartsFlatAndLogsItsBuild)
{
    EXPECT_NE(m_engine->GetLog().Lines().find("Background loaded"), std::string::npos);
    const float* table = m_floor->GetHeightTable();
    for (int i = 0; i < FLOOR_VERTICES; ++i) ASSERT_EQ(table[i], 0.0f) << i;
    EXPECT_EQ(m_floor->GetHeight(coreVector2(0.0f, 100.0f), coreVector2(0.0f, 0.0f)), 0.0f);
    // At 32 vertices a row this makes 64 rows, and 3072 indices are 48 a row: two triangles for
    // each of the eight cells.
    EXPECT_EQ(m_floor->GetFloorModel()->GetNumVertices(), 2048u);
    EXPECT_EQ(m_floor->GetFloorModel()->GetNumIndices(), 3072u);
}

TEST_F(cBackgroundTest, UpdateRowWritesTableAndBuffer)
{
    const bool allHoles[8] = {true, true, true, true, true, true, true, true};
    m_floor->UpdateRow(30, allHoles);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(m_floor->GetHeightTable()[30 * 32 + i], 100.0f) << i;
    for (float value : BufferRow(30)) EXPECT_EQ(value, 100.0f);

    // Updating the same row again must also close holes: cells 1 to 6 were open after the first
    // call and have to return to 0.
    const bool edges[8] = {true, false, false, false, false, false, false, true};
    m_floor->UpdateRow(30, edges);
    const std::vector<float> buffer = BufferRow(30);
    for (int i = 0; i < 32; ++i)
    {
        // Each cell owns four vertices, so cell 0 is vertices 0 to 3 and cell 7 is vertices 28 to
        // 31. No vertex is shared, which lets a hole have sheer sides.
        const float expected = (i < 4 || i >= 28) ? 100.0f : 0.0f;
        EXPECT_EQ(m_floor->GetHeightTable()[30 * 32 + i], expected) << i;
        EXPECT_EQ(buffer[static_cast<std::size_t>(i)], expected) << i;
    }
    // The neighbouring rows stay floor.
    for (float value : BufferRow(29)) EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(m_floor->GetHeightTable()[31 * 32], 0.0f);
}

TEST_F(cBackgroundTest, GetHeightFindsCellAndRowByTruncation)
{
    const coreVector2 floor(0.0f, -240.0f); // scroll 10
    bool cells[8] = {};
    cells[1] = true; // lane 0 of row 12
    m_floor->UpdateRow(12, cells);

    struct Case
    {
        coreVector2 point;
        float height;
    };
    // Cells are 21.84 wide and x = 0 is the left edge of cell 4, so the first point is at -2.5 + 4
    // = 1.5, truncated to cell 1. The last two points lie just either side of the edge at -3.
    const Case cases[] = {
        {coreVector2(-2.5f * 21.84f, 0.0f), 100.0f},         // (0 + 240) / 24 + 2 = row 12, cell 1
        {coreVector2(0.0f, 0.0f), 0.0f},                     // cell 4: lane 3
        {coreVector2(-2.5f * 21.84f, 23.9f), 100.0f},        // still row 12 (12.996 truncated)
        {coreVector2(-2.5f * 21.84f, 24.0f), 0.0f},          // row 13
        {coreVector2(-2.5f * 21.84f, -0.1f), 0.0f},          // row 11.99 truncated to 11
        {coreVector2(-3.0f * 21.84f + 0.01f, 0.0f), 100.0f}, // left edge of cell 1
        {coreVector2(-3.0f * 21.84f - 0.01f, 0.0f), 0.0f},   // cell 0
    };
    for (const Case& entry : cases)
        EXPECT_EQ(m_floor->GetHeight(entry.point, floor), entry.height) << entry.point.x << " " << entry.point.y;
}

TEST_F(cBackgroundTest, ScrollAndShiftsWrap)
{
    // The expectations use the returned time and not 0.08, so they follow the step the engine
    // really takes.
    const float time = SetChannelTime(0, 0.08f); // 0.2 rows, 0.04 and 0.06 of the shifts
    // One move takes 39.9 to about 40.1, which must wrap to about 0.1 and so to row 0.
    m_floor->SetScroll(39.9f);
    m_floor->Move();
    EXPECT_NEAR(m_floor->GetScroll(), 39.9f + 2.5f * time - 40.0f, 1e-4f);
    EXPECT_LT(m_floor->GetScroll(), 1.0f);
    EXPECT_EQ(m_floor->GetIndexOffset(), 0);
    EXPECT_NEAR(m_floor->GetPosition().y, -m_floor->GetScroll() * 24.0f, 1e-4f);
    EXPECT_EQ(m_floor->GetPosition().z, -20.0f);

    // Starts so that one move lands on 40 itself, where the scroll must become 0 and not stay at
    // the upper end.
    m_floor->SetScroll(40.0f - 2.5f * time);
    m_floor->Move();
    EXPECT_GE(m_floor->GetScroll(), 0.0f);
    EXPECT_LT(m_floor->GetScroll(), 1e-3f);

    // The move ends near 12.7, and the index offset uses the whole row only. A row's step of 96 is
    // its 48 indices at two bytes each.
    m_floor->SetScroll(12.5f);
    m_floor->Move();
    EXPECT_EQ(m_floor->GetIndexOffset(), 12 * 96);

    // The shifts stay within [0, 20) and [0, 5): 500 moves of 0.04 and 0.06 pass both wraps.
    for (int i = 0; i < 500; ++i) m_floor->Move();
    // Three moves were made above, hence 503 in all. At 0.08 the floor shift adds up to 20.12 and
    // wraps to 0.12, the fill shift to 30.18 and wraps to 0.18. The wide tolerance covers the
    // rounding of so many additions.
    EXPECT_GE(m_floor->GetFloorShift(), 0.0f);
    EXPECT_LT(m_floor->GetFloorShift(), 20.0f);
    EXPECT_NEAR(m_floor->GetFloorShift(), std::fmod(503.0f * 0.5f * time, 20.0f), 1e-2f);
    EXPECT_LT(m_floor->GetFillShift(), 5.0f);
    EXPECT_NEAR(m_floor->GetFillShift(), std::fmod(503.0f * 0.75f * time, 5.0f), 1e-2f);
    // Mirror +1: the floor slides by (shift, -shift), the fill by (-shift, 0).
    EXPECT_EQ(m_floor->GetTexOffset().x, m_floor->GetFloorShift());
    EXPECT_EQ(m_floor->GetTexOffset().y, -m_floor->GetFloorShift());
    EXPECT_EQ(m_floor->GetFill().GetTexOffset().x, -m_floor->GetFillShift());
}

// The palette has three states but the mirror has two signs, flipped by each change. After three
// changes the bright colours are back with the sign at -1, so the pair repeats only after six.
TEST_F(cBackgroundTest, PaletteCyclesBrightShiftedGreyWithTheMirrorSign)
{
    EXPECT_EQ(m_floor->GetPaletteState(), PALETTE_BRIGHT);
    EXPECT_EQ(m_floor->GetMirror(), 1.0f);
    EXPECT_TRUE(Equal(m_floor->GetPaletteColor(0), coreVector3(1.0f, 0.824f, 0.392f)));
    EXPECT_TRUE(Equal(m_floor->GetPaletteColor(5), coreVector3(0.118f, 0.745f, 0.353f)));

    m_floor->ChangePalette();
    EXPECT_EQ(m_floor->GetMirror(), -1.0f);
    // The expected colours are written to three decimals, hence the looser tolerance than for the
    // greys.
    const coreVector3 shifted[6] = {{0.372f, 0.443f, 0.95f}, {0.216f, 0.622f, 0.95f}, {0.261f, 0.835f, 0.95f}, {0.486f, 0.95f, 0.316f}, {0.95f, 0.522f, 0.097f}, {0.708f, 0.112f, 0.385f}};
    for (int i = 0; i < 6; ++i)
    {
        const coreVector3& color = m_floor->GetPaletteColor(i);
        EXPECT_NEAR(color.x, shifted[i].x, 2e-3f) << i;
        EXPECT_NEAR(color.y, shifted[i].y, 2e-3f) << i;
        EXPECT_NEAR(color.z, shifted[i].z, 2e-3f) << i;
    }

    m_floor->ChangePalette();
    const float greys[6] = {0.8272f, 0.5632f, 0.64f, 0.7328f, 0.3632f, 0.3888f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(m_floor->GetPaletteColor(i).x, greys[i], 1e-5f) << i;
        EXPECT_EQ(m_floor->GetPaletteColor(i).x, m_floor->GetPaletteColor(i).z);
    }
    EXPECT_EQ(m_floor->GetMirror(), 1.0f);

    m_floor->ChangePalette();
    EXPECT_EQ(m_floor->GetPaletteState(), PALETTE_BRIGHT);
    // The comparison is exact, so a full cycle must restore the bright colours without any
    // rounding left over from the shifted and grey states.
    EXPECT_TRUE(Equal(m_floor->GetPaletteColor(3), coreVector3(0.71f, 0.333f, 1.0f)));
    EXPECT_EQ(m_floor->GetMirror(), -1.0f);
}

TEST_F(cBackgroundTest, TileColoursFollowTheirRulesOnFixedTables)
{
    // The address of the first tile and of the first palette entry are used as arrays, so both
    // must be stored contiguously in the floor.
    ExpectTileRules(&m_floor->GetTileColor(0), &m_floor->GetPaletteColor(0));

    // The first picks worked out from the table: p = (p + v mod 5 + 1) mod 6, brightness from w.
    SeedRandom(7u);
    // Draws the values first, then seeds again with the same number, so that the build reads the
    // very sequence just noted.
    std::vector<int> values(8);
    for (int& value : values) value = Core::Rand->Raw();
    SeedRandom(7u);
    std::vector<coreVector4> tiles(FLOOR_TILES);
    cBackground::BuildTileColors(
        &m_floor->GetPaletteColor(0), []
        { return Core::Rand->Raw(); },
        tiles.data());
    // The walk starts at entry 0 and steps 1 to 5 places, never 0 or 6, so it cannot stay where it
    // is. A value of 7 steps 7 mod 5 + 1 = 3, to entry 3. Each tile takes two values, the colour's
    // and then the brightness's, so the second tile's colour comes from values[2].
    const int first = (values[0] % 5 + 1) % 6;
    EXPECT_TRUE(Equal(tiles[0].xyz(), m_floor->GetPaletteColor(first)));
    EXPECT_FLOAT_EQ(tiles[0].w, (0.9f + 0.1f * static_cast<float>(values[1]) / 32767.0f) * 0.83f);
    const int second = (first + values[2] % 5 + 1) % 6;
    EXPECT_TRUE(Equal(tiles[1].xyz(), m_floor->GetPaletteColor(second)));
    ExpectTileRules(tiles.data(), &m_floor->GetPaletteColor(0));

    // A table of sevens steps 3 on, 3 back, and clashes for ever with the literal rule at the
    // first tile of row 1: the build still ends, within the rules.
    cBackground::BuildTileColors(
        &m_floor->GetPaletteColor(0), []
        { return 7; },
        tiles.data());
    // With steps of 3, tiles 0 to 7 alternate between entries 3 and 0. Tile 8 would then be entry
    // 3, the same as tile 0 below it.
    ExpectTileRules(tiles.data(), &m_floor->GetPaletteColor(0));
    // The ends of the random range give the darkest and the brightest tile, 0.9 and 1.0 before the
    // factor. The steps are 1 for 0 and for 5, and 3 for 32767.
    for (int value : {0, 32767, 5})
    {
        cBackground::BuildTileColors(
            &m_floor->GetPaletteColor(0), [value]
            { return value; },
            tiles.data());
        ExpectTileRules(tiles.data(), &m_floor->GetPaletteColor(0));
    }
}

TEST_F(cBackgroundTest, BeatPulseFollowsEachTrackTempoAndPitch)
{
    const cMusicFixture music;
    struct Case
    {
        std::uint32_t track;
        float pitch;
        int beats; // in 9.9 s
    };
    // 9.9 s x 115/60, x 2.0, x 1.95, and track 2 at pitch 1.2.
    const Case cases[] = {{0u, 1.0f, 18}, {1u, 1.0f, 19}, {2u, 1.0f, 19}, {1u, 1.2f, 23}};
    // The settled time is kept because the flash expected below depends on the length of one
    // frame.
    const float frameTime = coreSettleFrameTime(1.0f / 60.0f);
    ASSERT_GT(frameTime, 0.0f);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.track);
        g_pMusicPlayer->Select(entry.track);
        g_fMusicPitch = entry.pitch;
        // A new floor for each case starts its beat count at zero; the fixture's floor is not used
        // here.
        cBackground floor;
        int flashes = 0;
        // 594 frames at 60 a second are the 9.9 seconds of the table. Only completed beats count:
        // 9.9 x 115/60 is 18.975, so 18, and 19.8 x 1.2 is 23.76, so 23.
        for (int frame = 0; frame < 594; ++frame)
        {
            const int before = floor.GetBeatCount();
            coreRunFrame(1.0f / 60.0f);
            // No Move is called on this floor: the beat count, the flash and the pulse all advance
            // in Render.
            floor.Render();
            if (floor.GetBeatCount() != before)
            {
                ++flashes;
                // Set to 0.3 and shrunk in the same frame; the pulse at speed 1 is 1 + 0.75 flash.
                EXPECT_NEAR(floor.GetFlash(), 0.3f * (1.0f - 4.0f * frameTime), 1e-5f);
                EXPECT_NEAR(floor.GetBeatPulse(), 1.0f + 0.75f * floor.GetFlash(), 1e-5f);
            }
        }
        EXPECT_EQ(floor.GetBeatCount(), entry.beats);
        // Equal totals mean that no single frame counted two beats.
        EXPECT_EQ(flashes, entry.beats);
    }
}

TEST_F(cBackgroundTest, PulseStrengthFollowsSpeedAndHoldsWhilePaused)
{
    const cMusicFixture music;
    g_pMusicPlayer->Select(1u); // two beats a second
    coreSettleFrameTime(1.0f / 60.0f);

    struct Case
    {
        float speed;
        float strength;
    };
    // Strictly more than 0.5 above 1 switches to (speed - 1) x 1.5.
    const Case cases[] = {{1.0f, 0.75f}, {1.5f, 0.75f}, {1.6f, 0.9f}, {2.2f, 1.8f}};
    // At speed 1.5 the excess is exactly 0.5 and the fixed 0.75 still applies. The two rules meet
    // there, as 0.5 x 1.5 is also 0.75, so the strength does not jump.
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.speed);
        g_fCurrentSpeed = entry.speed;
        // The previous case ended paused, so this must be cleared before the next floor is
        // rendered.
        g_bPause = false;
        cBackground floor;
        // Stops on the frame of the first beat, when the flash is at its highest, about 0.28 at 60
        // frames a second. The loop has no frame limit, so it needs a track that produces beats.
        while (floor.GetBeatCount() == 0)
        {
            coreRunFrame(1.0f / 60.0f);
            floor.Render();
        }
        ASSERT_GT(floor.GetFlash(), 0.2f);
        EXPECT_NEAR(floor.GetBeatPulse(), 1.0f + entry.strength * floor.GetFlash(), 1e-5f);
        // With strength 0.75 and a flash of 0.28 the fill's alpha is (0.42 + 1) x 0.375, about
        // 0.53; without a flash it rests at 0.375.
        EXPECT_NEAR(floor.GetFill().GetAlpha(), (2.0f * entry.strength * floor.GetFlash() + 1.0f) * 0.375f, 1e-5f);

        // Paused: the flash goes on decaying, the pulse and the fill keep their values.
        const float pulse = floor.GetBeatPulse();
        const float fill = floor.GetFill().GetAlpha();
        g_bPause = true;
        // Five frames are far fewer than the 30 between two beats, so no new beat can lift the
        // flash again before it is checked.
        for (int frame = 0; frame < 5; ++frame)
        {
            coreRunFrame(1.0f / 60.0f);
            floor.Render();
        }
        EXPECT_LT(floor.GetFlash(), 0.2f);
        // Exact equality, since a paused floor must leave both values untouched and not work them
        // out anew from the smaller flash.
        EXPECT_EQ(floor.GetBeatPulse(), pulse);
        EXPECT_EQ(floor.GetFill().GetAlpha(), fill);
    }
}
