// The dance floor's drawing read back from the window: tiles seen straight from above, one at a
// time, with the depth test on and back faces culled as the game draws. A floor tile is drawn
// (its depth is written) in its palette colour, a hole tile is drawn black, and beyond the 24
// drawn rows nothing of the floor is drawn. Also run on a GL 2.1 context.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "tests/game/cGameTestSupport.h"

namespace
{
// The floor's base palette.
const coreVector3 PALETTE[6] = {{1.0f, 0.824f, 0.392f}, {1.0f, 0.443f, 0.227f}, {1.0f, 0.275f, 0.275f}, {0.71f, 0.333f, 1.0f}, {0.102f, 0.702f, 1.0f}, {0.118f, 0.745f, 0.353f}};

class cFloorDrawTest : public cGameWorldTest
{
protected:
    cFloorDrawTest()
    {
        // A fixed table gives a fixed floor in the bright palette; then one row of holes.
        SeedRandom(3u);
        g_pBackground->GenerateFloor();
        g_pBackground->SetScroll(0.0f);
        Frame(nullptr, 0.0f);
        const bool holes[8] = {false, true, true, true, true, true, true, false};
        g_pBackground->UpdateRow(HOLE_ROW, holes);
        Core::Graphics->SetView(Core::System->GetResolution(), 0.9599311f, 0.1f, 700.0f);
    }

    struct sSeen
    {
        coreTestPixel color;
        float depth;
    };
    // The floor drawn as the game draws it, seen from 30 units straight above the middle of the
    // tile (row, cell) of the floor's model (row r spans y (r - 2) x 24 to (r - 1) x 24, cell c
    // x (c - 4) x 21.84 to (c - 3) x 21.84, the surface at z -20), and what lies there.
    static sSeen Look(int row, int cell)
    {
        const float x = (static_cast<float>(cell) - 3.5f) * 21.84f;
        const float y = (static_cast<float>(row) - 1.5f) * 24.0f + g_pBackground->GetPosition().y;
        Core::Graphics->SetCamera(coreVector3(x, y, 10.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        g_pBackground->Render();

        sSeen seen = {coreReadCenterPixel(0.0f, 0.0f), 0.0f};
        const coreVector2& resolution = Core::System->GetResolution();
        glReadPixels(static_cast<int>(resolution.x * 0.5f), static_cast<int>(resolution.y * 0.5f), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &seen.depth);
        return seen;
    }
    static int Brightest(const coreTestPixel& pixel) { return std::max({pixel.r, pixel.g, pixel.b}); }

    static constexpr int HOLE_ROW = 6;
};
}

// The table of seed 3 begins 7196, 9294, 9091, 7031, 23577, 17702, 23503, 27217, 12168, one value
// for each tile's palette entry and one for its brightness; the first row needs no second pick, so
// its tiles take the entries p := (p + v mod 5 + 1) mod 6 from p = 0: 2, 4, 1, 5 and 3 for cells 0
// to 4. Texture and light scale a tile's colour as a whole, so the drawn colour, scaled to its
// brightest channel, is the palette entry's.
TEST_F(cFloorDrawTest, TilesHolesAndTheTwentyFourRows)
{
    ASSERT_TRUE(g_pBackground->GetProgram().IsUsable());
    coreRand table(2048u, 3u);
    for (int value : {7196, 9294, 9091, 7031, 23577, 17702, 23503, 27217, 12168}) ASSERT_EQ(table.Raw(), value);

    const struct
    {
        const char* what;
        int row, cell;
        bool drawn, hole;
        int entry = -1; // the palette entry drawn, where it is worked out
    } places[] = {
        {"a floor tile", 3, 3, true, false},
        {"the row before the holes", HOLE_ROW - 1, 3, true, false},
        {"a hole", HOLE_ROW, 3, true, true},
        {"another hole of the row", HOLE_ROW, 5, true, true},
        {"the row after the holes", HOLE_ROW + 1, 3, true, false},
        {"the floor beside the holes", HOLE_ROW, 0, true, false},
        {"the first drawn row", 0, 4, true, false, 3},
        {"the first tile", 0, 0, true, false, 2},
        {"the last drawn row", 23, 4, true, false},
        {"the row beyond", 24, 4, false, false},
        {"farther on", 30, 4, false, false},
    };
    for (const auto& place : places)
    {
        SCOPED_TRACE(place.what);
        const sSeen seen = Look(place.row, place.cell);
        EXPECT_EQ(seen.depth < 1.0f, place.drawn) << seen.depth;
        if (place.hole)
        {
            EXPECT_EQ(seen.color, (coreTestPixel{0, 0, 0, 255}));
        }
        else if (place.drawn)
        {
            EXPECT_GT(Brightest(seen.color), 40) << seen.color.r << " " << seen.color.g << " " << seen.color.b;
            if (place.entry >= 0)
            {
                const coreVector3& expected = PALETTE[place.entry];
                const float top = static_cast<float>(Brightest(seen.color));
                const float most = std::max({expected.x, expected.y, expected.z});
                EXPECT_NEAR(static_cast<float>(seen.color.r) / top, expected.x / most, 0.05f);
                EXPECT_NEAR(static_cast<float>(seen.color.g) / top, expected.y / most, 0.05f);
                EXPECT_NEAR(static_cast<float>(seen.color.b) / top, expected.z / most, 0.05f);
            }
        }
        else
        {
            EXPECT_LT(Brightest(seen.color), 40) << "the dim backdrop";
        }
    }
}
