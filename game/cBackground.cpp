// The dance floor. The whole floor is one model built once per game; a frame draws the 24
// visible rows with one indexed call from an index offset, and the scroll moves the object, not
// the vertices. Holes live in a second, dynamic buffer of one height per vertex, so a new row
// costs one mapped write of 32 floats; the same table stays in memory for GetHeight.
#include "game/cBackground.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "game/Globals.h"

namespace
{
// These values must differ from each other, because BuildTileColors tells neighbours apart by
// colour, not by index. Their smallest components differ too, which keeps the six shades of the
// grey palette distinct.
constexpr coreVector3 BASE_PALETTE[PALETTE_COLORS] = {
    coreVector3(1.0f, 0.824f, 0.392f), coreVector3(1.0f, 0.443f, 0.227f), coreVector3(1.0f, 0.275f, 0.275f),
    coreVector3(0.71f, 0.333f, 1.0f), coreVector3(0.102f, 0.702f, 1.0f), coreVector3(0.118f, 0.745f, 0.353f)};

// Re-picks with random values before a clash is resolved without them; a random table whose
// values keep clashing (all values alike) would otherwise never end the floor build.
constexpr int MAX_RANDOM_PICKS = 32;

// Scroll speed in rows per second, texture slides in repeats per second.
constexpr float SCROLL_SPEED = 2.5f;
constexpr float FLOOR_SHIFT_SPEED = 0.5f;
// Both wraps are whole numbers of repeats, so the jump back does not show. They come round after
// 20 / 0.5 = 40 s and 5 / 0.75 = about 6.7 s.
constexpr float FLOOR_SHIFT_WRAP = 20.0f;
constexpr float FILL_SHIFT_SPEED = 0.75f;
constexpr float FILL_SHIFT_WRAP = 5.0f;
constexpr float FILL_REPEAT = 7.2f;
constexpr float BEAT_FLASH = 0.3f;

// Bytes per floor vertex: position, texture coordinates, colour and brightness.
struct FloorVertex
{
    float x, y;
    float u, v;
    std::uint8_t color[4];
};
static_assert(sizeof(FloorVertex) == 20u, "the floor's vertex layout");

// Counted in bytes because the draw call takes a byte offset: six 16-bit indices per tile.
constexpr int INDEX_BYTES_PER_ROW = FLOOR_CELLS * 6 * 2;
// Tiles share no vertices, so each has four heights of its own and a hole leaves its neighbours
// flat.
constexpr int HEIGHTS_PER_ROW = FLOOR_CELLS * 4;

// Exact comparison works here because tile colours are unchanged copies of palette entries.
bool SameColor(const coreVector3& first, const coreVector3& second)
{
    return first.x == second.x && first.y == second.y && first.z == second.z;
}

// Converts to hue, saturation and value, turns the hue by a fraction of the full circle, scales
// the value and converts back.
coreVector3 ShiftHue(const coreVector3& color, float turns, float valueScale)
{
    const float high = std::max({color.x, color.y, color.z});
    const float low = std::min({color.x, color.y, color.z});
    float hue = 0.0f, saturation = 0.0f, value = high;
    if (high != low)
    {
        const float range = high - low;
        if (high == color.x)
            hue = (color.y - color.z) / range / 6.0f;
        else if (high == color.y)
            hue = ((color.z - color.x) / range + 2.0f) / 6.0f;
        else
            hue = ((color.x - color.y) / range + 4.0f) / 6.0f;
        saturation = range / high;
    }
    else
        value = 0.0f;

    hue = hue + turns;
    // Wraps in both directions: 1.2 becomes 0.2, and -0.1, which a red with more blue than green
    // can give, becomes 0.9.
    hue -= std::floor(hue);
    value *= valueScale;

    // The six sectors of the colour wheel.
    const float sector = hue * 6.0f;
    // A tiny negative hue can round to exactly 1.0 in the wrap; the remainder folds its sector 6
    // back to 0, the same red.
    const int index = static_cast<int>(sector) % 6;
    const float fraction = sector - std::floor(sector);
    // p is the lowest channel, while q falls and t rises across a sector. At fraction 0, q equals
    // value and t equals p, so the sectors meet without a step.
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * fraction);
    const float t = value * (1.0f - saturation * (1.0f - fraction));
    switch (index)
    {
    case 0:
        return coreVector3(value, t, p);
    case 1:
        return coreVector3(q, value, p);
    case 2:
        return coreVector3(p, value, t);
    case 3:
        return coreVector3(p, q, value);
    case 4:
        return coreVector3(t, p, value);
    default:
        return coreVector3(value, p, q);
    }
}

// Subtracts once, so a single step must stay below the wrap. The excess is kept: 20.1 becomes 0.1.
float WrapAbove(float value, float wrap)
{
    return value >= wrap ? value - wrap : value;
}
}

// The state starts at grey and the mirror at -1 because the ChangePalette call below moves both
// on, to the bright palette and +1.
cBackground::cBackground()
    : m_scroll(0.0f)
    , m_floorShift(0.0f)
    , m_fillShift(0.0f)
    , m_indexOffset(0)
    , m_flash(0.0f)
    , m_beatCount(0)
    , m_beatPosition(0.0f)
    , m_paletteState(PALETTE_GREY)
    , m_mirror(-1.0f)
{
    m_floorModel = Core::ResourceManager->LoadNew<coreModel>();
    DefineModel(m_floorModel);

    // The palette has to be set before the floor is built, since the colours are written into the
    // vertices.
    ChangePalette();
    GenerateFloor();

    SetTexture(0u, "background.png");
    SetTexture(1u, "background_norm.png");
    SetProgram("floor_program");
    SetPosition(coreVector3(0.0f, 0.0f, -20.0f));

    const coreVector2& resolution = Core::System->GetResolution();
    // The shorter window side becomes 1: 1920 x 1080 gives about 1.78 x 1, and so 12.8 x 7.2
    // texture repeats, which keeps the pattern square.
    const coreVector2 fillSize = resolution / std::min(resolution.x, resolution.y);
    m_fill.SetTexture(0u, "background.png");
    m_fill.SetProgram("fill_program");
    m_fill.SetPosition(coreVector2(0.0f, 0.0f));
    m_fill.SetDirection(coreVector2(0.0f, 1.0f));
    m_fill.SetCenter(coreVector2(0.0f, 0.0f));
    m_fill.SetAlignment(coreVector2(0.0f, 0.0f));
    m_fill.SetSize(fillSize);
    m_fill.SetTexSize(fillSize * FILL_REPEAT);
}

cBackground::~cBackground()
{
    // Both objects let go of their resources before the model's handle is freed, as this object
    // was given that model.
    m_fill.ReleaseResources();
    ReleaseResources();
    Core::ResourceManager->Free(&m_floorModel);
}

// Fills the table tile by tile, comparing each with the tile before it and the one a row back. The
// random source must return 0 to 32767: a negative value could give a negative index.
void cBackground::BuildTileColors(const coreVector3* palette, const std::function<int()>& random, coreVector4* tileColors)
{
    int pick = 0;
    for (int tile = 0; tile < FLOOR_TILES; ++tile)
    {
        const auto clashes = [&](int index)
        {
            if (tile < FLOOR_CELLS) return false;
            return SameColor(palette[index], tileColors[tile - FLOOR_CELLS].xyz()) || SameColor(palette[index], tileColors[tile - 1].xyz());
        };

        // The step is 1 to 5 out of six colours, so the index always changes: from 4, a random 13
        // steps by 4 to index 2. This also keeps side-by-side tiles of the unchecked first row
        // different.
        pick = (pick + random() % 5 + 1) % PALETTE_COLORS;
        for (int attempt = 0; attempt < MAX_RANDOM_PICKS && clashes(pick); ++attempt)
            pick = (pick + random() % 5 + 1) % PALETTE_COLORS;
        // Still clashing: the next index that fits (two neighbours leave at least four).
        for (int step = 1; step < PALETTE_COLORS && clashes(pick); ++step)
            if (!clashes((pick + step) % PALETTE_COLORS)) pick = (pick + step) % PALETTE_COLORS;

        // Gives 0.747 to 0.83, stored as the fourth component.
        const float brightness = (0.9f + 0.1f * static_cast<float>(random()) / 32767.0f) * 0.83f;
        tileColors[tile] = coreVector4(palette[pick], brightness);
    }
    // Later rows take the colours of the row one period earlier. Going upward lets rows beyond two
    // periods copy ones already copied.
    for (int row = 0; row + FLOOR_COLOR_PERIOD < FLOOR_ROWS; ++row)
        std::copy_n(&tileColors[row * FLOOR_CELLS], FLOOR_CELLS, &tileColors[(row + FLOOR_COLOR_PERIOD) * FLOOR_CELLS]);
}

// Rebuilds everything, so existing holes disappear. The old buffers are unloaded first, and the
// tile buffer is created before the heights, because UpdateRow looks for the heights at index 1.
void cBackground::GenerateFloor()
{
    m_floorModel->Unload();
    m_heights = std::make_unique<float[]>(FLOOR_VERTICES); // zeroed: every tile floor

    BuildTileColors(
        m_palette, []
        { return Core::Rand->Raw(); },
        m_tileColors);

    std::vector<FloorVertex> vertices(FLOOR_VERTICES);
    std::vector<std::uint16_t> indices(FLOOR_INDICES);
    for (int tile = 0; tile < FLOOR_TILES; ++tile)
    {
        const int row = tile / FLOOR_CELLS;
        const int cell = tile % FLOOR_CELLS;
        const coreVector4& color = m_tileColors[tile];
        // The cast truncates, so components must lie within 0 to 1 to fit a byte.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(color.x * 255.0f), static_cast<std::uint8_t>(color.y * 255.0f),
                                       static_cast<std::uint8_t>(color.z * 255.0f), static_cast<std::uint8_t>(color.w * 255.0f)};

        // Corners in the order (row, cell), (row, cell + 1), (row + 1, cell), (row + 1, cell + 1).
        for (int corner = 0; corner < 4; ++corner)
        {
            const int gridRow = row + corner / 2;
            const int gridCell = cell + corner % 2;
            FloorVertex& vertex = vertices[tile * 4 + corner];
            // The offsets 4 and 2 centre the floor sideways and start it two rows behind the
            // origin; GetHeight adds the same numbers back.
            vertex.x = static_cast<float>(gridCell - 4) * FLOOR_TILE_WIDTH;
            vertex.y = static_cast<float>(gridRow - 2) * FLOOR_TILE_LENGTH;
            vertex.u = static_cast<float>(gridCell);
            vertex.v = -static_cast<float>(gridRow);
            std::memcpy(vertex.color, bytes, 4u);
        }

        // Indices are 16 bits wide, so the floor may not exceed 65536 vertices.
        const std::uint16_t first = static_cast<std::uint16_t>(tile * 4);
        // Two triangles with the same winding; tile 2 gets 8, 9, 10 and 9, 11, 10.
        const std::uint16_t order[6] = {0u, 1u, 2u, 1u, 3u, 2u};
        for (int i = 0; i < 6; ++i) indices[tile * 6 + i] = static_cast<std::uint16_t>(first + order[i]);
    }

    coreVertexBuffer* tiles = m_floorModel->CreateVertexBuffer(FLOOR_VERTICES, sizeof(FloorVertex), vertices.data(), CORE_BUFFER_STATIC);
    tiles->AddAttribute(0u, 2u, GL_FLOAT, offsetof(FloorVertex, x));
    tiles->AddAttribute(1u, 2u, GL_FLOAT, offsetof(FloorVertex, u));
    tiles->AddAttribute(2u, 4u, GL_UNSIGNED_BYTE, offsetof(FloorVertex, color));
    coreVertexBuffer* heights = m_floorModel->CreateVertexBuffer(FLOOR_VERTICES, sizeof(float), m_heights.get(), CORE_BUFFER_DYNAMIC);
    heights->AddAttribute(3u, 1u, GL_FLOAT, 0u);
    m_floorModel->CreateIndexBuffer(FLOOR_INDICES, sizeof(std::uint16_t), indices.data(), CORE_BUFFER_STATIC);

    Core::Log->Info("Background loaded");
}

// Cycles bright, shifted, grey and bright again. Only the table changes here; the visible floor
// keeps its colours until GenerateFloor runs.
void cBackground::ChangePalette()
{
    if (m_paletteState == PALETTE_BRIGHT)
    {
        // The state constant doubles as the hue turn, so a new value for it also changes the
        // colours.
        for (int i = 0; i < PALETTE_COLORS; ++i) m_palette[i] = ShiftHue(BASE_PALETTE[i], PALETTE_SHIFTED, 0.95f);
        m_paletteState = PALETTE_SHIFTED;
    }
    else if (m_paletteState == PALETTE_SHIFTED)
    {
        for (int i = 0; i < PALETTE_COLORS; ++i)
        {
            const coreVector3& base = BASE_PALETTE[i];
            // The smallest component sets the shade: 0.392 gives about 0.83 and 0.102 about 0.36.
            const float grey = std::min({base.x, base.y, base.z}) * 1.6f + 0.2f;
            m_palette[i] = coreVector3(grey, grey, grey);
        }
        m_paletteState = PALETTE_GREY;
    }
    else
    {
        std::copy_n(BASE_PALETTE, PALETTE_COLORS, m_palette);
        m_paletteState = PALETTE_BRIGHT;
    }
    m_mirror = -m_mirror;
}

// Expects FLOOR_CELLS flags, true for a hole. The table in memory is written first, so GetHeight
// answers correctly even when the buffer cannot be updated.
void cBackground::UpdateRow(int row, const bool* cells)
{
    if (row < 0 || row >= FLOOR_ROWS) return;

    float* values = m_heights.get() + row * HEIGHTS_PER_ROW;
    for (int cell = 0; cell < FLOOR_CELLS; ++cell)
        std::fill_n(values + cell * 4, 4, cells[cell] ? FLOOR_HOLE : 0.0f);

    coreVertexBuffer* buffer = m_floorModel->GetVertexBuffer(1u);
    if (!buffer || !buffer->IsValid()) return;
    const std::uint32_t bytes = HEIGHTS_PER_ROW * sizeof(float);
    // Invalidating drops the old contents of the range, so the whole row has to be written.
    if (void* target = buffer->Map(static_cast<std::uint32_t>(row) * bytes, bytes, GL_MAP_INVALIDATE_RANGE_BIT))
    {
        std::memcpy(target, values, bytes);
        buffer->Unmap(target);
    }
    // The map bound the buffer behind the vertex-array state the model cache assumes.
    coreModel::Disable(false);
}

// Reverses the vertex placement: a point 1.5 tile widths left of the floor's centre gives -1.5 + 4
// = 2.5, cell 2.
float cBackground::GetHeight(const coreVector2& point, const coreVector2& floorPosition) const
{
    const int row = static_cast<int>((point.y - floorPosition.y) / FLOOR_TILE_LENGTH + 2.0f);
    const int cell = static_cast<int>((point.x - floorPosition.x) / FLOOR_TILE_WIDTH + 4.0f);
    // Only points on the floor are asked for; anything beyond it reads as floor, not as memory
    // outside the table.
    if (row < 0 || row >= FLOOR_ROWS || cell < 0 || cell >= FLOOR_CELLS) return 0.0f;
    // All four corners of a tile hold the same height, so the first one is enough.
    return m_heights[row * HEIGHTS_PER_ROW + cell * 4];
}

void cBackground::Move()
{
    const float time = Core::System->GetTime(0);

    m_scroll += SCROLL_SPEED * time;
    if (m_scroll < 0.0f)
        m_scroll += FLOOR_SCROLL_WRAP;
    else if (m_scroll >= FLOOR_SCROLL_WRAP)
        m_scroll -= FLOOR_SCROLL_WRAP;

    SetPosition(coreVector3(0.0f, -m_scroll * FLOOR_TILE_LENGTH, -20.0f));
    // The object slides back by the full scroll while the draw starts at its whole row: at 7.6 it
    // begins with row 7, 2.6 tile lengths behind the origin. The largest whole scroll plus the
    // visible rows must fit in FLOOR_ROWS, or the draw runs past the indices.
    m_indexOffset = static_cast<int>(m_scroll) * INDEX_BYTES_PER_ROW;

    m_floorShift = WrapAbove(m_floorShift + FLOOR_SHIFT_SPEED * time, FLOOR_SHIFT_WRAP);
    SetTexOffset(coreVector2(m_mirror * m_floorShift, -m_floorShift));

    m_fillShift = WrapAbove(m_fillShift + FILL_SHIFT_SPEED * time, FILL_SHIFT_WRAP);
    m_fill.SetTexOffset(coreVector2(-m_fillShift * m_mirror, 0.0f));

    m_fill.Move();
    coreObject3D::Move();
}

// Returns 0 without a player or for an unlisted track, so the beat stands still and no new flash
// starts.
float cBackground::BeatsPerSecond()
{
    if (!g_pMusicPlayer) return 0.0f;
    // The tracks were added in the order of their tempos: 115, 120 and 117 beats a minute.
    constexpr float TEMPOS[3] = {115.0f / 60.0f, 2.0f, 1.95f};
    coreMusic* current = g_pMusicPlayer->GetCurrentMusic();
    for (std::uint32_t i = 0u; i < 3u; ++i)
        if (current && g_pMusicPlayer->GetMusic(i) == current) return TEMPOS[i];
    return 0.0f;
}

void cBackground::Render()
{
    glDisable(GL_BLEND);

    const float frameTime = Core::System->GetTime(-1);
    m_beatPosition += BeatsPerSecond() * frameTime * g_fMusicPitch;
    // Fires when a whole beat is passed; a long frame that covers several beats gives one flash.
    if (static_cast<int>(m_beatPosition) > m_beatCount)
    {
        m_beatCount = static_cast<int>(m_beatPosition);
        m_flash = BEAT_FLASH;
    }
    // Fades by four times the frame time: at 60 frames a second, 0.3 drops to 0.28. Frames over a
    // quarter second make the factor negative, which the lower bound turns into 0.
    m_flash = std::max(0.0f, (1.0f - 4.0f * frameTime) * m_flash);

    if (!g_bPause)
    {
        const float speedUp = g_fCurrentSpeed - 1.0f;
        // Both branches meet at 0.75 when the speed is 1.5, so the flash grows without a jump.
        const float strength = speedUp > 0.5f ? speedUp * 1.5f : 0.75f;
        const float pulse = m_flash * strength;
        SetAlpha(1.0f + pulse);
        m_fill.SetAlpha((2.0f * pulse + 1.0f) * 0.375f);
    }

    if (Prepare())
    {
        const coreModel* model = m_floorModel.Get();
        glDrawRangeElements(model->GetPrimitiveType(), 0u, FLOOR_VERTICES, FLOOR_VISIBLE_ROWS * FLOOR_CELLS * 6, model->GetIndexType(),
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(m_indexOffset)));
    }

    // The fill leaves the depth buffer alone, so it cannot hide what the game draws after it. The
    // mask is restored at once, because it also affects later depth writes and clears.
    glDepthMask(GL_FALSE);
    m_fill.Render();
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
}

// With false the graphics buffers are dropped and the height table stays; with true a new floor is
// built, with fresh colours and no holes.
void cBackground::Reset(bool init)
{
    if (init)
        GenerateFloor();
    else
        m_floorModel->Unload();
}
